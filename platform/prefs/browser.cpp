#include "platform/prefs/browser.h"

#include <utility>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace ty {

#ifdef __EMSCRIPTEN__
namespace {

class BrowserKeptStore : public PreferenceStore {
public:
    explicit BrowserKeptStore(std::unique_ptr<PreferenceStore> inner) : inner_(std::move(inner)) {}
    int32_t getInt(const std::string& key) const override { return inner_->getInt(key); }
    void setInt(const std::string& key, int32_t value) override {
        inner_->setInt(key, value);
        // The page copies the file into IndexedDB (one copy at a time; a
        // write during a copy is copied right after it).
        EM_ASM({
            if (Module["keepFiles"]) Module["keepFiles"]();
        });
    }
    std::map<std::string, int32_t> all() const override { return inner_->all(); }
    std::string location() const override { return inner_->location(); }

private:
    std::unique_ptr<PreferenceStore> inner_;
};

}  // namespace

std::unique_ptr<PreferenceStore> keptByBrowser(std::unique_ptr<PreferenceStore> store) {
    return std::make_unique<BrowserKeptStore>(std::move(store));
}
#else
std::unique_ptr<PreferenceStore> keptByBrowser(std::unique_ptr<PreferenceStore> store) { return store; }
#endif

}  // namespace ty
