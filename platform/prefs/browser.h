#pragma once
// In the browser the store's file lives in the page's IndexedDB: the page
// mounts it before the game starts (tools/web/shell.html), and every write
// is copied there once committed, so progress survives a reload or a closed
// tab. On the desktop the store is returned as it is.
#include <memory>

#include "platform/prefs/prefs.h"

namespace ty {

std::unique_ptr<PreferenceStore> keptByBrowser(std::unique_ptr<PreferenceStore> store);

}  // namespace ty
