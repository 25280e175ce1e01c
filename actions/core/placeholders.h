#pragma once
// Actions that stand in where no real action exists.

#include "actions/core/action0.h"

// Stands for a stored action whose identifier no installed plug-in and no built-in class provides.
// It keeps the stored record as it is, so saving the profile loses nothing, shows a neutral
// placeholder and, on every input, announces the missing plug-in.
class TCVUnknownAction : public TCVAction0 {
public:
    using TCVAction0::TCVAction0;

    nlohmann::json SaveToSettings() const override;
    int currentState() const override;
    std::string stateImagePath(int state) const override;
    std::string dialTitle(bool noDefault) const override;
    std::string actionName() const override;
    std::string dialIcon(bool noDefault) const override;
    std::string defaultDialIcon() const override;
    // Only an action that names its plug-in can report it missing.
    bool isValidAction(int state) const override;
    void stop() override;
    bool ProcessKeyDown(int state) override;
    bool ProcessKeyUp(int state) override;
    bool touchbarTap(QPoint tapPos, const std::string &item, bool hold) override;
    bool encoderPress(bool pressed) override;
    bool encoderRotate(int ticks, bool pressed) override;
    void willAppear() override;
    bool titleOverride(std::string &out, int state) const override;
    bool dynamicImage(QImage &out, int scale, int target, int state) const override;

private:
    std::string placeholderName() const;
    void announceMissingPlugin() const;
};

// A self-contained action with one state and no behaviour: the preview key of the title style
// preferences.
class TCVDummyAction : public TCVAction0 {
public:
    TCVDummyAction();

    int stateCount(bool includeMultiActionOnly) const override;
    int currentState() const override;
    bool isValidAction(int state) const override;
    void stop() override;
    bool ProcessKeyDown(int state) override;
    bool ProcessKeyUp(int state) override;
    bool touchbarTap(QPoint tapPos, const std::string &item, bool hold) override;
    bool encoderPress(bool pressed) override;
    bool encoderRotate(int ticks, bool pressed) override;
    bool dynamicTitle(std::string &out, int target, int state) const override;
    bool dynamicImage(QImage &out, int scale, int target, int state) const override;
};
