<?xml version="1.0"?>
<c xmlns:gml="http://www.opengis.net/gml"><gml:featureMember><f srsName="urn:ogc:def:crs:EPSG::4326"><gml:Point><gml:pos>51.5 -0.25</gml:pos></gml:Point><gml:LineString srsName="EPSG:4326"><gml:posList>1 2 3 4</gml:posList></gml:LineString></f></gml:featureMember></c>
