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
<local:featureCode>15300</local:featureCode>
<local:polyline><gml:LineString gml:id="l2"><gml:posList srsDimension="2" count="2">1000 1080 1100 1080</gml:posList></gml:LineString></local:polyline>
<local:inTunnel>1</local:inTunnel>
</local:RailCLine>
</os:featureMember>
<os:featureMember>
<local:Line gml:id="n1">
<local:featureCode>15031</local:featureCode>
<local:polyline><gml:LineString gml:id="l3"><gml:posList srsDimension="2" count="2">1000 1090 1100 1090</gml:posList></gml:LineString></local:polyline>
</local:Line>
</os:featureMember>
<os:featureMember>
<local:Text gml:id="x1">
<local:featureCode>15804</local:featureCode>
<local:anchorPoint><gml:Point gml:id="q1"><gml:pos srsDimension="2">1050 1020</gml:pos></gml:Point></local:anchorPoint>
<local:textString>Church &amp; Hall</local:textString>
<local:font>2</local:font>
<local:height>5</local:height>
<local:anchorPosition>4</local:anchorPosition>
<local:orientation>450</local:orientation>
</local:Text>
</os:featureMember>
<os:featureMember>
<local:VectorMapPoint gml:id="v1">
<local:featureCode>15104</local:featureCode>
<local:point><gml:Point gml:id="q2"><gml:pos>1070 1070</gml:pos></gml:Point></local:point>
<local:orientation>900</local:orientation>
</local:VectorMapPoint>
</os:featureMember>
</os:FeatureCollection>
