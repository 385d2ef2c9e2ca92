<?xml version="1.0" encoding="UTF-8"?>
<os:FeatureCollection xmlns:os="http://namespaces.os.uk/product/1.0" xmlns:local="http://namespaces.os.uk/product/1.0/local/vml" xmlns:gml="http://www.opengis.net/gml/3.2" gml:id="c1">
<os:featureMember>
<local:Area gml:id="a1">
<local:featureCode>15014</local:featureCode>
<local:polygon><gml:Polygon gml:id="p1" srsName="urn:ogc:def:crs:EPSG::27700"><gml:exterior><gml:LinearRing><gml:posList srsDimension="2" count="5">1000 1000 1100 1000 1100 1100 1000 1100 1000 1000</gml:posList></gml:LinearRing></gml:exterior><gml:interior><gml:LinearRing><gml:posList srsDimension="2" count="4">1010 1010 1020 1010 1020 1020 1010 1010</gml:posList></gml:LinearRing></gml:interior></gml:Polygon></local:polygon>
</local:Area>
</os:featureMember>
<os:featureMember>
<local:RoadCLine gml:id="r1">
<local:featureCode>15750</local:featureCode>
<local:polyline><gml:LineString gml:id="l1" srsDimension="3"><gml:posList count="3">1000 1050 5 1050 1050 6 1100 1060 7</gml:posList></gml:LineString></local:polyline>
<local:roadName>High Street</local:roadName>
<local:roadNumber>B1234</local:roadNumber>
<local:drawLevel>2</local:drawLevel>
</local:RoadCLine>
</os:featureMember>
<os:featureMember>
<local:RailCLine gml:id="t1">
<local:featureCode>15