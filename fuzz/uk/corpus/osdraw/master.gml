<?xml version="1.0" encoding="UTF-8"?>
<osgb:FeatureCollection xmlns:osgb="http://www.ordnancesurvey.co.uk/xml/namespaces/osgb" xmlns:gml="http://www.opengis.net/gml" fid="GDS-1">
<osgb:topographicMember>
<osgb:TopographicArea fid="osgb1000001">
<osgb:featureCode>10021</osgb:featureCode>
<osgb:theme>Buildings</osgb:theme>
<osgb:descriptiveGroup>BUILDING</osgb:descriptiveGroup>
<osgb:make>manmade</osgb:make>
<osgb:polygon><gml:Polygon><gml:outerBoundaryIs><gml:LinearRing><gml:coordinates>0,0 100,0 100,100 0,100 0,0</gml:coordinates></gml:LinearRing></gml:outerBoundaryIs>
<gml:innerBoundaryIs><gml:LinearRing><gml:coordinates>10,10 20,10 20,20 10,20 10,10</gml:coordinates></gml:LinearRing></gml:innerBoundaryIs>
<gml:innerBoundaryIs><gml:LinearRing><gml:coordinates>50,50 60,50 60,60 50,60 50,50</gml:coordinates></gml:LinearRing></gml:innerBoundaryIs>
</gml:Polygon></osgb:polygon>
</osgb:TopographicArea>
</osgb:topographicMember>
<osgb:topographicMember>
<osgb:TopographicLine fid="osgb1000002">
<osgb:featureCode>10058</osgb:featureCode>
<osgb:theme>Land</osgb:theme>
<osgb:descriptiveGroup>General Surface</osgb:descriptiveGroup>
<osgb:descriptiveTerm>Step</osgb:descriptiveTerm>
<osgb:make>Manmade</osgb:make>
<osgb:polyline><gml:LineString><gml:coordinates>0,0 5,5 10,0</gml:coordinates></gml:LineString></osgb:polyline>
</osgb:TopographicLine>
</osgb:topographicMember>
<osgb:topographicMember>
<osgb:TopographicArea fid="osgb1000006">
<osgb:featureCode>10054</osgb:featureCode>
<osgb:theme>Land</osgb:theme>
<osgb:descriptiveGroup>general surface</osgb:descriptiveGroup>
<osgb:descriptiveTerm>STEP</osgb:descriptiveTerm>
<osgb:make>Manmade</osgb:make>
<osgb:polygon><gml:Polygon><gml:outerBoundaryIs><gml:LinearRing><gml:coordinates>200,0 210,0 210,10 200,0</gml:coordinates></gml:LinearRing></gml:outerBoundaryIs></gml:Polygon></osgb:polygon>
</osgb:TopographicArea>
</osgb:topographicMember>
<osgb:topographicMember>
<osgb:TopographicPoint fid="osgb1000003">
<osgb:featureCode>10999</osgb:featureCode>
<osgb:theme>Land</osgb:theme>
<osgb:descriptiveGroup>Nothing Known</osgb:descriptiveGroup>
<osgb:point><gml:Point><gml:coordinates>30,40</gml:coordinates></gml:Point></osgb:point>
</osgb:TopographicPoint>
</osgb:topographicMember>
<osgb:cartographicMember>
<osgb:CartographicText fid="osgb1000004">
<osgb:featureCode>10026</osgb:featureCode>
<osgb:theme>Buildings</osgb:theme>
<osgb:anchorPosition>4</osgb:anchorPosition>
<osgb:height>2</osgb:height>
<osgb:orientation>900</osgb:orientation>
<osgb:textString>Mill &amp;apos; &amp; &lt;Farm&gt; &quot;A&quot;</osgb:textString>
<osgb:descriptiveGroup>Buildings Or Structure</osgb:descriptiveGroup>
<osgb:point><gml:Point><gml:coordinates>100,200</gml:coordinates></gml:Point></osgb:point>
</osgb:CartographicText>
</osgb:cartographicMember>
<osgb:cartographicMember>
<osgb:CartographicPoint fid="osgb1000005">
<osgb:featureCode>10016</osgb:featureCode>
<osgb:theme>Buildings</osgb:theme>
<osgb:orientation>450</osgb:orientation>
<osgb:descriptiveGroup>Building</osgb:descriptiveGroup>
<osgb:point><gml:Point><gml:coordinates>7,8</gml:coordinates></gml:Point></osgb:point>
</osgb:CartographicPoint>
</osgb:cartographicMember>
</osgb:FeatureCollection>
