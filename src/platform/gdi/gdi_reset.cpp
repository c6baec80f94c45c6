#include "gdi/gdi_objects.h"
#include "kernel/files.h"
#include "kernel/files_source.h"
#include "kernel/resources_table.h"
#include "reset.h"

namespace platform {

// GDI's state, and with it that of the resource and file calls that feed it:
// every bitmap and DC freed, the program's own resources back in place,
// every _lopen file closed, no memory files and no recorded opens.
void ResetGdiState() {
  gdi::ClearGdiObjects();
  resources::UseOwnResources();
  files::CloseAllOpenFiles();
  files::ResetFileSource();
}

}  // namespace platform
