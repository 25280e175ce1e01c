#pragma once
// The base of every live action object: the one behind a key, a dial, a touch position or a child
// of a container action. It keeps the action kind's definition and this instance's stored record,
// the instance's position and the plug-in context derived from it, and declares the operations
// through which view models, containers and the plug-in host drive every action.
//
// The virtual operations are declared in a fixed order that callers outside this library rely
// on; new ones go after the last. Objects live on the GUI thread and are made only by the action
// factory, which hands them out as shared pointers.

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QVariant>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include "core/model/dom/action.h"
#include "core/model/dom/address.h"
#include "core/model/dom/title_style.h"

namespace tcv::hw {
struct ctrlState_t; // an input record of the device layer
}
namespace tcv::resources {
class Resources;
}

class TCVAction0 : public QObject {
    Q_OBJECT
public:
    // Resource name to file path: the form in which resources leave and enter an action.
    using ResourceMap = std::unordered_map<std::string, std::filesystem::path>;

    // The identifier of an action whose definition has none.
    static constexpr const char *unknownIdentifier = "com.orvane.tactiva.unknown";

    TCVAction0(const tcv::dom::Action &definition, const tcv::dom::Action &action, bool isInMultiAction);
    ~TCVAction0() override;

    // ----- Virtual operations, in their fixed order -----

    virtual bool isPluginAction() const;
    // The definition's identifier, or unknownIdentifier when it has none.
    virtual std::string identifier() const;
    virtual void RestoreFromSettings(const nlohmann::json &settings);
    // The settings writer; the base writes an empty object.
    virtual nlohmann::json SaveToSettings() const;
    // Whether the file the action needs is among its resources; false in the base.
    virtual bool hasResourceFile() const;
    // {Delay1, Delay2} in ms of the action as a multi-action step.
    virtual std::pair<int, int> multiActionDelays() const;
    // The definition's states; without includeMultiActionOnly, those for multi-actions only are
    // not counted. All state indexes are checked against the count without them.
    virtual int stateCount(bool includeMultiActionOnly) const;
    virtual int currentState() const;
    // The state's stored image when it names an existing file; empty otherwise.
    virtual std::string stateImagePath(int state) const;
    // Sets the user title of a state (of state 0 while titles are linked); an empty title clears
    // it. Emits nothing: callers store the settings afterwards.
    virtual void setStateTitle(int state, const std::string &title);
    virtual QColor stackColor() const;
    virtual std::string triggerDescription(int triggerKind) const;
    virtual std::string dialTitle(bool noDefault) const;
    virtual std::string actionName() const;
    virtual std::string dialIcon(bool noDefault) const;
    virtual std::string defaultDialIcon() const;
    virtual std::string dialBackground() const;
    // Whether the caller moves the action to its next state after each completed press.
    virtual bool switchesStatesAutomatically() const;
    // Whether an input of the kind (0 dial press, 1 touch, 2 rotation) is taken now.
    virtual bool acceptsInput(int inputKind) const;
    // Whether the action is configured well enough to run in the state; false in the base.
    virtual bool isValidAction(int state) const;
    virtual QList<QColor> themeColors() const;
    // Ends running work.
    virtual void stop();
    virtual bool ProcessKeyDown(int state);
    virtual bool ProcessKeyUp(int state);
    virtual bool touchbarTap(QPoint tapPos, const std::string &item, bool hold);
    virtual bool encoderPress(bool pressed);
    virtual bool encoderRotate(int ticks, bool pressed);
    virtual void pluginConnected();
    virtual void pluginDisconnected();
    // Takes back run-time state kept for this instance across re-creation of the object.
    virtual void restoreRuntimeState();
    virtual void willAppear();
    // The action leaves its position for good.
    virtual void aboutToBeRemoved();
    virtual void willDisappear();
    virtual void discardRuntimeState();
    // A title the action itself supplies for a state.
    virtual bool titleOverride(std::string &out, int state) const;
    virtual bool dynamicTitle(std::string &out, int target, int state) const;
    // scale 1 for 72-pixel and 2 for 144-pixel key images.
    virtual bool dynamicImage(QImage &out, int scale, int target, int state) const;
    virtual bool overlayImage(QImage &out, int scale, int target) const;
    virtual void titleParametersChanged(int state);
    // Whether the text equals the action's context exactly; containers also ask their children.
    virtual bool matchesContext(const std::string &context) const;
    virtual void HandleCommandFromPlugin(const std::string &context, const nlohmann::json &message);
    // Calls pluginConnected or pluginDisconnected when the identifier is the action's own.
    virtual void notifyPluginLoadState(bool loaded, const std::string &actionIdentifier);
    virtual std::shared_ptr<TCVAction0> findChild(const std::string &context) const;
    // Tells the action of an input that an action of its device received; the result is ignored.
    virtual bool interceptInput(const std::shared_ptr<TCVAction0> &source, const tcv::hw::ctrlState_t &input,
                                int mode);
    // Sets the run-time dial-display layout of an action made for dials or touch panels.
    virtual void setEncoderLayout(const QVariant &layout, bool stacked);
    // The run-time layout, else the definition's dial layout (dial actions only), else a
    // null-valued variant.
    virtual QVariant encoderLayout() const;
    virtual QVariantMap layoutPreset() const;
    virtual QVariantMap titleFeedbackDefaults() const;
    virtual QVariantMap iconFeedbackDefaults() const;

    // ----- Position, settings, states and titles -----

    // Stores the position; a position with both coordinates set gets a context, others clear it.
    void setAddress(const tcv::Address &address);
    // Writes the settings writer's result into the stored record and emits actionChanged.
    void storeSettings();
    // Sets the current state modulo the countable states, stores the settings and, unless the
    // action is a hidden multi-action step, asks for both images again.
    void setState(int state);
    void setLinkedTitle(int state, bool linked);
    // Sets the pin id of the stored record (nil: not pinned); callers store the settings after.
    void setPermanentUUID(const uuids::uuid &pin) { m_action.permanentUUID = pin; }
    // The title shown for a state: the user's (state 0's while linked), else the definition's.
    std::string getStateTitle(int state) const;

    // A step of a multi-action whose kind may be a step; such a step keeps its key image as it is.
    bool isHiddenMultiActionStep() const;

    const tcv::dom::Action &definition() const { return m_definition; }
    const tcv::dom::Action &action() const { return m_action; }
    const tcv::Address &address() const { return m_address; }
    // 32 lower-case hexadecimal digits, or empty while the action has no position.
    const std::string &context() const { return m_context; }
    bool isInMultiAction() const { return m_isInMultiAction; }

    // ----- Resources and image files -----

    // Set by the factory right after construction.
    void setResourceStore(std::weak_ptr<tcv::resources::Resources> store) { m_resourceStore = std::move(store); }

    // The named files the store still knows.
    ResourceMap getResources() const;
    // Links every file into the store and replaces the names; all or nothing.
    bool setResources(const ResourceMap &resources);
    std::filesystem::path getResource(const std::string &name) const;
    bool setResource(const std::string &name, const std::filesystem::path &file);
    // Forgets the name; the file stays.
    bool unsetResource(const std::string &name);

    // Sets a state's image (empty: the default image) and asks for both images again.
    bool setStateImage(int state, const std::filesystem::path &file);
    bool setEncoderIcon(const std::filesystem::path &file);
    bool setEncoderBackground(const std::filesystem::path &file);

    // The first existing file among base + ".gif" (allowGif), ".svg", "@2x.png" (hiRes) and
    // ".png"; empty when there is none.
    static std::string resolveImagePath(const std::string &base, bool hiRes, bool allowGif);
    // An image of the plug-in that declares the action, from a path relative to its folder.
    std::string pluginImagePath(const std::filesystem::path &relative, bool hiRes, bool allowGif) const;
    // The image that shows a state of the action in multi-action lists.
    std::string multiActionImagePath(int state, bool hiRes) const;

    // ----- Status feedback -----

    // Shows the alert or the OK symbol on the key briefly; nothing for a device the core lacks.
    void showStatusFeedback(bool alert);

signals:
    void actionChanged();
    // Bit set: 0x01 the application's image of the key, 0x10 the device's, 0x20000 render without
    // binding the action to the composer again.
    void iconChanged(int mode);
    void requestKeyRepaint();
    void requestKeyFeedback(QImage image, int duration);
    void requestTempAnimation(std::filesystem::path path);
    void requestStyleOverride(tcv::TitleStyle styleOverride);
    void requestEncoderFeedback(QVariantMap payload, bool allowDefault = false);
    void requestEncoderStackFeedback(QVariantMap payload);
    void requestEncoderPressFeedback(bool pressed, bool error);
    void requestEncoderRotationFeedback(bool ccw, bool error);
    void requestEncoderErrorFeedback();
    void feedbackLayoutChanged(bool stacked);
    void triggerDescriptionChanged();

protected:
    // The stored record is changed only through the operations above and by subclasses.
    tcv::dom::Action &storedRecord() { return m_action; }

private:
    void normaliseStates();
    // Replaces an image file the action names: the old file goes when the host owns it.
    void replaceImageFile(std::string &slot, const std::filesystem::path &file);

    tcv::dom::Action m_definition;
    tcv::dom::Action m_action;
    bool m_isInMultiAction = false;
    std::weak_ptr<tcv::resources::Resources> m_resourceStore;
    std::string m_context;
    tcv::Address m_address;
    QVariant m_encoderLayoutOverride;
};
