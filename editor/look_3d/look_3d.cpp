/*
 * Loads the optional look of the controls from a shared library and forwards calls to its entry
 * points while a registration lasts. Register resolves the entry points through Load, and
 * registered_ then guards the later calls, since the function pointers are valid only as long as
 * the library stays loaded. Unregister, or the destructor in its place, ends the registration
 * before the code is unloaded.
 */
#include "editor/look_3d/look_3d.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace zelta::app {

Look3D::Look3D(bool use_3d, QString module) : use_3d_(use_3d), module_(std::move(module)) {}

Look3D::~Look3D() {
    if (registered_) Unregister(instance_);
    if (library_.isLoaded()) library_.unload();
}

bool Look3D::Load() {
    QString beside = QCoreApplication::applicationDirPath() + "/libzeltactl3d.so";
    QString installed = QStringLiteral(ZELTA_MODULE_DIR "/libzeltactl3d.so");
    // An explicit module wins over the copy beside the program, and that one over the copy in
    // ZELTA_MODULE_DIR; the bare name at the end leaves the search to the system's loader.
    library_.setFileName(!module_.isEmpty()             ? module_
                         : QFileInfo::exists(beside)    ? beside
                         : QFileInfo::exists(installed) ? installed
                                                        : QStringLiteral("zeltactl3d"));
    if (!library_.load()) return false;
    register_ = reinterpret_cast<InstanceEntry>(library_.resolve("CTL3DREGISTER"));
    unregister_ = reinterpret_cast<InstanceEntry>(library_.resolve("CTL3DUNREGISTER"));
    auto_subclass_ = reinterpret_cast<InstanceEntry>(library_.resolve("CTL3DAUTOSUBCLASS"));
    subclass_dialog_ = reinterpret_cast<DialogEntry>(library_.resolve("CTL3DSUBCLASSDLGEX"));
    // All four entries or none: the calling methods test only registered_, not the single
    // pointers.
    if (register_ && unregister_ && auto_subclass_ && subclass_dialog_) return true;
    library_.unload();
    return false;
}

bool Look3D::Register(void* instance) {
    if (!use_3d_ || registered_) return false;
    if (!Load()) return false;
    registered_ = true;
    instance_ = instance;
    return register_(instance) != 0;
}

void Look3D::AutoSubclass(void* instance) {
    if (registered_) auto_subclass_(instance);
}

void Look3D::SubclassDialog(QWidget* window, std::uint32_t flags) {
    if (registered_) subclass_dialog_(window, flags);
}

void Look3D::Unregister(void* instance) {
    if (!registered_) return;
    unregister_(instance);
    library_.unload();
    registered_ = false;
}

}  // namespace zelta::app
