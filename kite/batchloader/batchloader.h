// BatchLoader: loads a list of csprite resources and tells one listener,
// once, when every item has ended (loaded or failed), with the objects in
// list order.
//
//   startBatchLoad ─► one CCResCspriteLoader per name (priority 65500)
//   item i ends ─► finished + 1 ─► all ended? ─► batchLoadFinish(objects, n)
//                                             └► auto delete: release self
//
// The loaders hold the objects until clear or the destructor, so a listener
// that keeps them retains them inside batchLoadFinish. An empty list does
// nothing at all. Main thread only: item completions arrive from the
// objects' notifications or the csprite manager's deferred calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kite/cocoa/CCObject.h"
#include "kite/resource/CCResObject.h"

namespace kite {
class CCResCspriteLoader;
}

class IBatchLoadListner {
public:
    // `objects` holds `count` entries, entry i for name i; a failed item's
    // object is in the failed state, and an entry is null when the item got
    // no object.
    virtual void batchLoadFinish(kite::ResObj** objects, int count) = 0;

protected:
    ~IBatchLoadListner() = default;
};

class BatchLoader : public kite::CCObject {
public:
    // The priority the items load at.
    static constexpr uint16_t kItemPriority = 65500;

    BatchLoader(const std::vector<std::string>& names, bool autoDelete);
    ~BatchLoader() override;

    // Starts (or starts over) loading every name; the listener is not owned.
    void startBatchLoad(IBatchLoadListner* listener);
    // Cancels the loads in flight and lets go of the items' objects.
    void clear();
    void onResLoadFinish(int index, kite::ResObj* object);
    void checkFinishAndNotify();
    void onAllFinish();
    void deleteMe() { release(); }

private:
    std::vector<kite::CCResCspriteLoader*> m_loaders;
    IBatchLoadListner* m_listener = nullptr;
    std::vector<std::string> m_names;
    bool m_auto_delete;
    int32_t m_finished_count = 0;
};

// The listener of one item: reports the item's end to its batch.
class BatchLoadResListner final : public kite::ResObj::Listner {
public:
    BatchLoadResListner(int index, BatchLoader* loader) : m_index(index), m_loader(loader) {}

    void OnPreparedCompleted(kite::ResObj* object) override { m_loader->onResLoadFinish(m_index, object); }
    void Free() override { delete this; }

private:
    int32_t m_index;
    BatchLoader* m_loader;
};
