<?xml version="1.0" encoding="UTF-8"?>
<wfs:FeatureCollection xmlns:wfs="http://www.opengis.net/wfs/2.0" xmlns:gml="http://www.opengis.net/gml/3.2" xmlns:LR="www.landregistry.gov.uk">
<wfs:member>
<LR:PREDEFINED gml:id="PREDEFINED_fid-1">
<LR:GEOMETRY><gml:Polygon gml:id="PREDEFINED_fid-1-g" srsName="urn:ogc:def:crs:EPSG::27700"><gml:exterior><gml:LinearRing><gml:posList srsDimension="2" count="5">500 500 600 500 600 600 500 600 500 500</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></LR:GEOMETRY>
<LR:INS