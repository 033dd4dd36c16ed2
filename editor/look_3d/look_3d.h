// The optional 3-D look of the controls: the module "zeltactl3d", loaded by
// name at run time. Without it, or when it lacks an entry point, the editor
// runs with plain controls and says nothing.
//
// Thread safety: GUI thread only.
#pragma once

#include <QLibrary>
#include <QString>
#include <cstdint>

class QWidget;

namespace zelta::app {

class Look3D {
  public:
    // module: the file to load; by default libzeltactl3d.so beside the
    // program, else wherever the system finds "zeltactl3d".
    explicit Look3D(bool use_3d, QString module = {});
    ~Look3D();
    Look3D(const Look3D&) = delete;
    Look3D& operator=(const Look3D&) = delete;

    // Register3D: unless the look is not wanted or already registered (then
    // false), loads the module with its four entry points and returns what
    // CTL3DREGISTER(instance) returns; false, with the module released, when
    // it cannot be loaded or lacks an entry point.
    bool Register(void* instance);
    // AutoSubclass3D, SubclassDialog3D, Unregister3D: do nothing unless
    // registered. Unregister releases the module. The destructor unregisters
    // a look still registered before it releases the module: the look is
    // code of the module.
    void AutoSubclass(void* instance);
    void SubclassDialog(QWidget* window, std::uint32_t flags);
    void Unregister(void* instance);

    bool registered() const { return registered_; }

  private:
    bool Load();

    using InstanceEntry = int (*)(void*);
    using DialogEntry = int (*)(void*, std::uint32_t);

    bool use_3d_;
    QString module_;
    QLibrary library_;
    bool registered_ = false;
    void* instance_ = nullptr;
    InstanceEntry register_ = nullptr;
    InstanceEntry unregister_ = nullptr;
    InstanceEntry auto_subclass_ = nullptr;
    DialogEntry subclass_dialog_ = nullptr;
};

// Asks for every kind of control.
inline constexpr std::uint32_t kSubclassAll = 0x0000FFFFu;

}  // namespace zelta::app
