// The ".wms" file editor of the Web Map Services section against the
// loopback WMS: its rows are "Name - Title" of each named layer as xmllint
// lists them, fetched on Enter and on "Refresh layers" only; the chosen
// layer shows its description with its range and survives a refresh while
// its title is offered; "Save" without a file name asks for one, and the file
// reads back through Twms2::validfile and Python's configparser.
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "platform/vcl/controls.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tests/web/web_env.h"
#include "ui/controls/r_edit.h"
#include "web/r_wms.h"
#include "web/ui/r_wmsCtrl.h"

namespace korvane {
namespace {

// Two named layers, one with a scale range, and an unnamed group.
const char* const kWmsEditCaps = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<WMS_Capabilities version="1.3.0" xmlns="http://www.opengis.net/wms" xmlns:xlink="http://www.w3.org/1999/xlink">
<Service><Name>WMS</Name><Title>Loopback</Title><OnlineResource xlink:href="@URL@"/></Service>
<Capability><Request>
<GetCapabilities><Format>text/xml</Format><DCPType><HTTP><Get><OnlineResource xlink:href="@URL@"/></Get></HTTP></DCPType></GetCapabilities>
<GetMap><Format>image/png</Format><DCPType><HTTP><Get><OnlineResource xlink:href="@URL@"/></Get></HTTP></DCPType></GetMap>
</Request><Exception><Format>XML</Format></Exception>
<Layer><Title>All</Title><CRS>EPSG:27700</CRS>
<BoundingBox CRS="EPSG:27700" minx="0" miny="0" maxx="700000" maxy="1300000"/>
<Layer queryable="0"><Name>roads</Name><Title>@ROADS@</Title><Abstract>Road lines</Abstract>
<MinScaleDenominator>1000</MinScaleDenominator><MaxScaleDenominator>50000</MaxScaleDenominator></Layer>
<Layer><Title>Places</Title><Layer queryable="1"><Name>towns</Name><Title>Towns, and villages</Title></Layer></Layer>
</Layer></Capability></WMS_Capabilities>
)XML";

struct WmsEdit : kvweb::WebTest {
  void SetUp() override {
    kvweb::WebTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Application().Initialize();
    serve("Roads");
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 900, 600);
  }
  void TearDown() override {
    form.reset();
    kvweb::WebTest::TearDown();
  }
  // Serves the capabilities with the roads layer under `roads`.
  void serve(const std::string& roads) {
    std::string caps = kWmsEditCaps;
    for (size_t at; (at = caps.find("@URL@")) != std::string::npos;)
      caps.replace(at, 5, srv.base + "/wmse?");
    caps.replace(caps.find("@ROADS@"), 7, roads);
    ASSERT_TRUE(srv.serve("wmse.xml", caps));
  }
  // Capabilities requests in the server's log so far.
  int32_t capsRequests() const {
    int32_t n = 0;
    for (const std::string& line : textLines(srv.requestLog()))
      n += line.find("GET /wmse?SERVICE=WMS&REQUEST=GetCapabilities") != std::string::npos;
    return n;
  }
  std::vector<std::string> rows(const TwmsEdit& e) const {
    std::vector<std::string> r;
    for (int32_t i = 0; i < e.layerBox->Count(); ++i) r.push_back(e.layerBox->Strings(i));
    return r;
  }
  std::unique_ptr<Tform> form;
};

// The text nodes an XPath gives, one a line.
std::vector<std::string> wmsEditXpath(const std::string& file, const std::string& path) {
  const auto r = kvtest::runTool({"xmllint", "--xpath", path, file});
  std::vector<std::string> out;
  for (const std::string& l : textLines(r.out))
    if (!l.empty()) out.push_back(l);
  return out;
}

TEST_F(WmsEdit, RowsDescriptionsRefreshAndSave) {
  KV_NEED_TOOL("xmllint");
  KV_NEED_TOOL("python3");
  Twms2 service;
  TwmsEdit e(form.get());
  e.setWms(&service, nullptr);
  std::vector<std::string> asked;
  e.askSaveName = [&](std::string& f) {
    asked.push_back(f = out + "roads.wms");
    return true;
  };
  e.SetBounds(0, 0, 880, 580);
  form->Show();
  // Typed key by key, the address makes no request; Enter makes one.
  Tedit* address = nullptr;
  for (int32_t i = 0; i < e.ControlCount() && !address; ++i)
    address = dynamic_cast<Tedit*>(e.Controls(i));
  ASSERT_NE(address, nullptr);
  address->SetFocus();
  for (char c : srv.base + "/wmse") kvui::text(*form, std::string(1, c));
  ASSERT_TRUE(kvui::pumpUntil([&] { return address->text() == srv.base + "/wmse"; }))
      << address->text();
  EXPECT_EQ(capsRequests(), 0);
  kvui::tap(*form, SDLK_RETURN);
  ASSERT_TRUE(kvui::pumpUntil([&] { return e.layerBox->Count() > 0; }));
  EXPECT_EQ(capsRequests(), 1);
  const std::string named = "//*[local-name()='Layer'][*[local-name()='Name']]";
  const auto names = wmsEditXpath(srv.root + "wmse.xml", named + "/*[local-name()='Name']/text()");
  const auto titles =
      wmsEditXpath(srv.root + "wmse.xml", named + "/*[local-name()='Title']/text()");
  ASSERT_EQ(names.size(), 2u);
  ASSERT_EQ(titles.size(), names.size());
  std::vector<std::string> want;
  for (size_t i = 0; i < names.size(); ++i) want.push_back(names[i] + " - " + titles[i]);
  EXPECT_EQ(rows(e), want);
  // The chosen layer's description carries its range.
  e.layerBox->SetItemIndex(0);
  e.doClick(e.layerBox);
  ASSERT_EQ(e.flay, service.getItem(0));
  EXPECT_EQ(e.memo->Text(), "Road lines (range 1:1000 - 1:50000)");
  // A refresh keeps it while its title is offered, and drops it once not.
  e.doClick(e.refreshBut);
  EXPECT_EQ(capsRequests(), 2);
  ASSERT_NE(e.flay, nullptr);
  EXPECT_EQ(e.flay->title, "Roads");
  EXPECT_EQ(e.layerBox->ItemIndex(), 0);
  serve("Main roads");
  e.doClick(e.refreshBut);
  EXPECT_EQ(capsRequests(), 3);
  EXPECT_EQ(e.flay, nullptr);
  EXPECT_EQ(e.layerBox->ItemIndex(), -1);
  EXPECT_EQ(e.memo->Text(), "");
  // "Save" of a service without a file name asks for one.
  e.layerBox->SetItemIndex(1);
  e.doClick(e.layerBox);
  e.doClick(e.saveBut);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(Twms2::validfile(asked[0]));
  const auto py = kvtest::runTool({"python3", "-c",
                                   "import configparser,sys\n"
                                   "c=configparser.ConfigParser(interpolation=None)\n"
                                   "c.read(sys.argv[1])\n"
                                   "print(c['wms']['url']+'|'+c['wms']['layer'])\n",
                                   asked[0]});
  EXPECT_EQ(py.out, srv.base + "/wmse?|Towns, and villages\n") << py.err;
  EXPECT_EQ(capsRequests(), 3);
}

} // namespace
} // namespace korvane
