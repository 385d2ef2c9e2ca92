<?xml version="1.0" encoding="UTF-8"?>
<wfs:FeatureCollection xmlns:wfs="http://www.opengis.net/wfs/2.0" xmlns:gml="http://www.opengis.net/gml/3.2" xmlns:LR="www.landregistry.gov.uk">
<wfs:member>
<LR:PREDEFINED gml:id="PREDEFINED_fid-1">
<LR:GEOMETRY><gml:Polygon gml:id="PREDEFINED_fid-1-g" srsName="urn:ogc:def:crs:EPSG::27700"><gml:exterior><gml:LinearRing><gml:posList srsDimension="2" count="5">1e999 500 600 500 600 600 500 600 500 500</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></LR:GEOMETRY>
<LR:INSPIREID>1001</LR:INSPIREID>
<LR:LABEL>1001</LR:LABEL>
</LR:PREDEFINED>
</wfs:member>
<wfs:member>
<LR:PREDEFINED gml:id="PREDEFINED_fid-2">
<LR:GEOMETRY><gml:Polygon gml:id="PREDEFINED_fid-2-g" srsName="urn:ogc:def:crs:EPSG::27700"><gml:exterior><gml:LinearRing><gml:posList srsDimension="2" count="4">1e999 500 700 500 700 600 600 500</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></LR:GEOMETRY>
<LR:INSPIREID>1002</LR:INSPIREID>
<LR:LABEL>1002</LR:LABEL>
</LR:PREDEFINED>
</wfs:member>
</wfs:FeatureCollection>
