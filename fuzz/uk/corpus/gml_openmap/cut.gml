<?xml version="1.0" encoding="UTF-8"?>
<omap:FeatureCollection xmlns:omap="http://namespaces.os.uk/open/oml/1.0" xmlns:oml="http://namespaces.os.uk/open/oml/1.0" xmlns:gml="http://www.opengis.net/gml/3.2" gml:id="c1">
<omap:featureMember>
<oml:Building gml:id="b1">
<oml:featureCode>15014</oml:featureCode>
<oml:geometry><gml:Surface gml:id="s1" srsName="urn:ogc:def:crs:EPSG::27700"><gml:patches><gml:PolygonPatch><gml:exterior><gml:LinearRing><gml:posList>2000 2000 2100 2000 2100 2100 2000 2100 2000 2000</gml:posList></gml:LinearRing></gml:exterior><gml:interior><gml:LinearRing><gml:posList>2010 2010 2020 2010 2020 2020 2010 2010</gml:posList></gml:LinearRing></gml:interior></gml:PolygonPatch></gml:patches></gml:Surface></oml:geometry>
</oml:Building>
</omap:featureMember>
<omap:featureMember>
<oml:Road gml:id="r1">
<oml:featureCode>25710</oml:featureCode>
<oml:distinctiveName>London Road</oml:distinctiveName>
<oml:roadNumber>A11</oml:roadNumber>
<oml:classification>A Road</oml:classification>
<oml:geometry><gml:LineString gml:id="l1"