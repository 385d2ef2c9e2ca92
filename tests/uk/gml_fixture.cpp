// GML fixtures and GDAL's view of them (see gml_fixture.h).
#include "tests/uk/gml_fixture.h"

#include "tests/common/kvtest.h"

namespace kvgml {

const char* const masterMapGml = R"(<?xml version="1.0" encoding="UTF-8"?>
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
)";

const char* const vectorMapLocalGml = R"(<?xml version="1.0" encoding="UTF-8"?>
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
)";

const char* const openMapGml = R"(<?xml version="1.0" encoding="UTF-8"?>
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
<oml:geometry><gml:LineString gml:id="l1" srsDimension="2"><gml:posList count="3">2000 2050 2050 2050 2100 2060</gml:posList></gml:LineString></oml:geometry>
</oml:Road>
</omap:featureMember>
<omap:featureMember>
<oml:Road gml:id="r2">
<oml:featureCode>25719</oml:featureCode>
<oml:distinctiveName>No Geometry Lane</oml:distinctiveName>
<oml:roadNumber>B99</oml:roadNumber>
<oml:classification>B Road</oml:classification>
</oml:Road>
</omap:featureMember>
<omap:featureMember>
<oml:Road gml:id="r3">
<oml:featureCode>25790</oml:featureCode>
<oml:geometry><gml:LineString gml:id="l3"><gml:posList>2000 2080 2100 2080</gml:posList></gml:LineString></oml:geometry>
</oml:Road>
</omap:featureMember>
<omap:featureMember>
<oml:NamedPlace gml:id="n1">
<oml:featureCode>15804</oml:featureCode>
<oml:distinctiveName>Little Snoring</oml:distinctiveName>
<oml:fontHeight>Medium</oml:fontHeight>
<oml:textOrientation>30</oml:textOrientation>
<oml:geometry><gml:Point gml:id="q1"><gml:pos>2040 2040</gml:pos></gml:Point></oml:geometry>
</oml:NamedPlace>
</omap:featureMember>
</omap:FeatureCollection>
)";

const char* const inspireGml = R"(<?xml version="1.0" encoding="UTF-8"?>
<wfs:FeatureCollection xmlns:wfs="http://www.opengis.net/wfs/2.0" xmlns:gml="http://www.opengis.net/gml/3.2" xmlns:LR="www.landregistry.gov.uk">
<wfs:member>
<LR:PREDEFINED gml:id="PREDEFINED_fid-1">
<LR:GEOMETRY><gml:Polygon gml:id="PREDEFINED_fid-1-g" srsName="urn:ogc:def:crs:EPSG::27700"><gml:exterior><gml:LinearRing><gml:posList srsDimension="2" count="5">500 500 600 500 600 600 500 600 500 500</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></LR:GEOMETRY>
<LR:INSPIREID>1001</LR:INSPIREID>
<LR:LABEL>1001</LR:LABEL>
</LR:PREDEFINED>
</wfs:member>
<wfs:member>
<LR:PREDEFINED gml:id="PREDEFINED_fid-2">
<LR:GEOMETRY><gml:Polygon gml:id="PREDEFINED_fid-2-g" srsName="urn:ogc:def:crs:EPSG::27700"><gml:exterior><gml:LinearRing><gml:posList srsDimension="2" count="4">600 500 700 500 700 600 600 500</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></LR:GEOMETRY>
<LR:INSPIREID>1002</LR:INSPIREID>
<LR:LABEL>1002</LR:LABEL>
</LR:PREDEFINED>
</wfs:member>
</wfs:FeatureCollection>
)";

std::vector<OgrFeature> ogrFeatures(const std::string& file) {
  // The system's Python, which holds GDAL's bindings.
  const kvtest::ToolResult r = kvtest::runTool(
      {"/usr/bin/python3", "-c",
       "import sys\nfrom osgeo import ogr\nogr.UseExceptions()\n"
       "ds=ogr.Open(sys.argv[1])\n"
       "for l in ds:\n"
       "  for f in l:\n"
       "    g=f.GetGeometryRef()\n"
       "    w=''\n"
       "    if g is not None:\n"
       "      g=g.Clone(); g.FlattenTo2D(); w=g.ExportToWkt()\n"
       "    vals=['%s=%s'%(f.GetFieldDefnRef(i).GetName(), f.GetFieldAsString(i) if "
       "f.IsFieldSet(i) else '') for i in range(f.GetFieldCount())]\n"
       "    sys.stdout.write(l.GetName()+'\\t'+w+'\\t'+'\\x1f'.join(vals)+'\\n')\n",
       file});
  std::vector<OgrFeature> out;
  size_t p = 0;
  const std::string& s = r.out;
  while (p < s.size()) {
    size_t e = s.find('\n', p);
    if (e == std::string::npos) e = s.size();
    const std::string line = s.substr(p, e - p);
    p = e + 1;
    const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
    if (t1 == std::string::npos || t2 == std::string::npos) continue;
    OgrFeature f;
    f.layer = line.substr(0, t1);
    f.wkt = line.substr(t1 + 1, t2 - t1 - 1);
    std::string rest = line.substr(t2 + 1);
    size_t q = 0;
    while (q <= rest.size() && !rest.empty()) {
      size_t z = rest.find('\x1f', q);
      if (z == std::string::npos) z = rest.size();
      const std::string kv = rest.substr(q, z - q);
      const size_t eq = kv.find('=');
      if (eq != std::string::npos) f.fields[kv.substr(0, eq)] = kv.substr(eq + 1);
      q = z + 1;
      if (z >= rest.size()) break;
    }
    out.push_back(f);
  }
  return out;
}

} // namespace kvgml
