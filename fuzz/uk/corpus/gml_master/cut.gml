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
<osgb:descriptiveTerm>S