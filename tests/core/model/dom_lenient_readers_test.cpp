// Every member of the document readers falls back to its default on its own when it is missing
// or has the wrong form.
#include <functional>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/dom/action.h"
#include "core/model/dom/plugin.h"

using namespace tcv;
using nlohmann::json;

namespace {

struct Case {
    const char *json_text;
    std::function<bool(const json &)> holds;
};

bool action(const json &j, const std::function<bool(const dom::Action &)> &check)
{
    return check(j.get<dom::Action>());
}

bool plugin(const json &j, const std::function<bool(const dom::Plugin &)> &check)
{
    return check(j.get<dom::Plugin>());
}

#define ACTION(text, expr) Case{text, [](const json &j) { return action(j, [](const dom::Action &a) { return expr; }); }}
#define PLUGIN(text, expr) Case{text, [](const json &j) { return plugin(j, [](const dom::Plugin &p) { return expr; }); }}

} // namespace

TEST(DomLenientReaders, EachMemberFallsBackOnItsOwn)
{
    const Case cases[] = {
        // action: integers
        ACTION(R"({"State":"2"})", a.State == 2),
        ACTION(R"({"State":" -3x"})", a.State == -3),
        ACTION(R"({"State":"two"})", a.State == 0),
        ACTION(R"({"State":2.7})", a.State == 2),
        ACTION(R"({"State":true})", a.State == 0),
        ACTION(R"({"State":"99999999999"})", a.State == 0),
        ACTION(R"({"OverrideState":""})", !a.OverrideState),
        ACTION(R"({"OverrideState":"x"})", !a.OverrideState),
        ACTION(R"({"OverrideState":0})", a.OverrideState == 0),
        // action: texts, paths and flags
        ACTION(R"({"UUID":5,"Name":[]})", a.UUID.empty() && a.Name.empty()),
        ACTION(R"({"States":[{"Title":""},{"Title":3}]})", !a.States[0].Title && !a.States[1].Title),
        ACTION(R"({"States":[{"Image":"a\\b\\c.png"}]})", a.States[0].Image == "a/b/c.png"),
        ACTION(R"({"States":[{"Image":7,"MultiActionImage":null}]})", a.States[0].Image.empty() && a.States[0].MultiActionImage.empty()),
        ACTION(R"({"States":[{"OnlyForMultiAction":"true"}]})", !a.States[0].OnlyForMultiAction),
        ACTION(R"({"LinkedTitle":"true"})", !a.LinkedTitle),
        ACTION(R"({"SupportedInMultiActions":1})", !a.SupportedInMultiActions),
        ACTION(R"({"ShouldShowRefreshButton":"yes","UserTitleEnabled":null})", !a.ShouldShowRefreshButton && !a.UserTitleEnabled),
        ACTION(R"({"Tooltip":"","SupportURL":4,"UserInput":"","GenerationID":{}})", !a.Tooltip && !a.SupportURL && !a.UserInput && !a.GenerationID),
        ACTION(R"({"Icon":5,"PropertyInspectorPath":false})", a.Icon.empty() && a.PropertyInspectorPath.empty()),
        ACTION(R"({"Description":"","SettingsSchema":1})", !a.Description && !a.SettingsSchema),
        // action: UUIDs
        ACTION(R"({"ActionID":"zz","permanentUUID":12})", a.ActionID.is_nil() && a.permanentUUID.is_nil()),
        // action: JSON values and blocks
        ACTION(R"({"Settings":null})", a.Settings.is_null()),
        ACTION(R"({"Settings":[1]})", a.Settings == json::array({1})),
        ACTION(R"({"States":{"Image":"x"}})", a.States.empty()),
        ACTION(R"({"Actions":{"UUID":"x"}})", a.Actions.empty()),
        ACTION(R"({"Plugin":null})", a.Plugin && a.Plugin->UUID.empty() && a.Plugin->Name.empty() && a.Plugin->Version.empty()),
        ACTION(R"({"Plugin":{"UUID":1,"Name":"n"}})", a.Plugin && a.Plugin->UUID.empty() && a.Plugin->Name == "n"),
        ACTION(R"({"AutoExit":null})", a.AutoExit && !a.AutoExit->Enabled && a.AutoExit->Delay == 0),
        ACTION(R"({"AutoExit":{"Enabled":"true","Delay":"1500"}})", a.AutoExit && !a.AutoExit->Enabled && a.AutoExit->Delay == 1500),
        ACTION(R"({"MultiActionDelays":null})", a.MultiActionDelays && a.MultiActionDelays->Delay1 == 0 && a.MultiActionDelays->Delay2 == 0),
        ACTION(R"({"MultiActionDelays":{"Delay1":"x","Delay2":7}})", a.MultiActionDelays->Delay1 == 0 && a.MultiActionDelays->Delay2 == 7),
        ACTION(R"({"Encoder":null})", a.Encoder && a.Encoder->Icon.empty() && a.Encoder->layout == json::object() && a.Encoder->layoutPreset == json::object() && a.Encoder->TriggerDescription.empty() && !a.Encoder->IconVisible && !a.Encoder->StackColor),
        ACTION(R"({"Encoder":{"layout":null,"StackColor":"","IconVisible":0}})", a.Encoder->layout.is_null() && !a.Encoder->StackColor && !a.Encoder->IconVisible),
        // one bad member leaves its neighbours alone
        ACTION(R"({"State":"bad","Name":"kept","States":7,"UUID":"Kept.ID"})", a.State == 0 && a.Name == "kept" && a.UUID == "kept.id"),

        // plug-in manifest
        PLUGIN(R"({"SDKVersion":2})", p.SDKVersion == 2),
        PLUGIN(R"({"SDKVersion":"3"})", p.SDKVersion == 3),
        PLUGIN(R"({"SDKVersion":"3abc"})", p.SDKVersion == 3),
        PLUGIN(R"({"SDKVersion":"abc"})", p.SDKVersion == 0),
        PLUGIN(R"({"SDKVersion":2.9})", p.SDKVersion == 2),
        PLUGIN(R"({"SDKVersion":true})", p.SDKVersion == 0),
        PLUGIN(R"({"PrivateAPI":"true"})", !p.PrivateAPI),
        PLUGIN(R"({"URL":"","SupportURL":5,"Category":"","IconMenuItem":[]})", !p.URL && !p.SupportURL && !p.Category && !p.IconMenuItem),
        PLUGIN(R"({"Icon":"images\\icon","CategoryIcon":3})", p.Icon == "images/icon" && p.CategoryIcon.empty()),
        PLUGIN(R"({"Name":1,"Version":null,"Author":{},"Description":[]})", p.Name.empty() && p.Version.empty() && p.Author.empty() && p.Description.empty()),
        PLUGIN(R"({"Software":"1.0"})", p.Software.MinimumVersion.empty()),
        PLUGIN(R"({"Software":{"MinimumVersion":6.4}})", p.Software.MinimumVersion.empty()),
        PLUGIN(R"({"OS":"mac"})", p.platforms.empty()),
        PLUGIN(R"({"CodePath":"","CodePathMac":"bin\\run"})", p.code_paths.size() == 1 && p.code_paths.at(dom::Platform::mac) == "bin/run"),
        PLUGIN(R"({"ApplicationsToMonitor":{"mac":"com.app"}})", p.ApplicationsToMonitor.empty()),
        PLUGIN(R"({"ApplicationsToMonitor":{"mac":["a"],"windows":["b",1]}})", p.ApplicationsToMonitor.empty()),
        PLUGIN(R"({"Profiles":{}})", !p.Profiles),
        PLUGIN(R"({"Profiles":[{"Name":"P","ReadOnly":"yes","DeviceType":"2"},3]})", p.Profiles->size() == 2 && (*p.Profiles)[0].DeviceType == -1 && !(*p.Profiles)[0].ReadOnly && (*p.Profiles)[1].Name.empty()),
        PLUGIN(R"({"Profiles":[{"DeviceType":7.5,"AutoInstall":true}]})", (*p.Profiles)[0].DeviceType == 7 && (*p.Profiles)[0].AutoInstall == true),
        PLUGIN(R"({"UIVersion":"2"})", p.UIVersion == 2),
        PLUGIN(R"({"UIVersion":""})", !p.UIVersion),
        PLUGIN(R"({"DefaultWindowSize":[500,"650"]})", !p.DefaultWindowSize),
        PLUGIN(R"({"DefaultWindowSize":{"w":1}})", !p.DefaultWindowSize),
        PLUGIN(R"({"DefaultWindowSize":[true]})", p.DefaultWindowSize == std::vector<std::int32_t>{1}),
        PLUGIN(R"({"Actions":{"UUID":"x"}})", p.Actions.empty()),
        PLUGIN(R"({"Nodejs":{}})", p.Nodejs && p.Nodejs->Version.empty() && !p.Nodejs->Debug && !p.Nodejs->GenerateProfilerOutput),
        PLUGIN(R"({"Nodejs":"20"})", p.Nodejs && p.Nodejs->Version.empty()),
        PLUGIN(R"({})", !p.Nodejs && !p.Profiles && !p.DefaultWindowSize && !p.UIVersion && p.platforms.empty()),
        PLUGIN(R"({"PropertyInspectorPath":1,"IconEditorPath":"a\\b.html"})", p.PropertyInspectorPath.empty() && p.IconEditorPath == "a/b.html"),
    };
    for (const auto &c : cases)
        EXPECT_TRUE(c.holds(json::parse(c.json_text))) << c.json_text;
}
