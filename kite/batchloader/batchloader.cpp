#include "kite/batchloader/batchloader.h"

#include "kite/resource/CCResCspriteLoader.h"

BatchLoader::BatchLoader(const std::vector<std::string>& names, bool autoDelete)
    : m_names(names), m_auto_delete(autoDelete) {}

BatchLoader::~BatchLoader() { clear(); }

void BatchLoader::startBatchLoad(IBatchLoadListner* listener) {
    if (m_names.empty()) return;
    clear();
    m_listener = listener;
    m_loaders.reserve(m_names.size());
    for (size_t i = 0; i < m_names.size(); ++i) {
        m_loaders.push_back(new kite::CCResCspriteLoader(
            m_names[i], new BatchLoadResListner(static_cast<int>(i), this), kItemPriority));
    }
}

void BatchLoader::clear() {
    // Taken out first: a loader's cancel may free item listeners, and none
    // of that may see a half-emptied list.
    std::vector<kite::CCResCspriteLoader*> loaders;
    loaders.swap(m_loaders);
    for (kite::CCResCspriteLoader* loader : loaders) delete loader;
    m_finished_count = 0;
}

void BatchLoader::onResLoadFinish(int index, kite::ResObj* object) {
    (void)index;
    (void)object;
    ++m_finished_count;
    checkFinishAndNotify();
}

void BatchLoader::checkFinishAndNotify() {
    if (m_finished_count == static_cast<int32_t>(m_names.size())) onAllFinish();
}

void BatchLoader::onAllFinish() {
    // Read first: without auto delete the listener may release the loader
    // from inside its report.
    const bool autoDelete = m_auto_delete;
    if (m_listener) {
        std::vector<kite::ResObj*> objects(m_names.size(), nullptr);
        for (size_t i = 0; i < objects.size() && i < m_loaders.size(); ++i)
            objects[i] = m_loaders[i]->GetCsprite();
        m_listener->batchLoadFinish(objects.data(), static_cast<int>(objects.size()));
    }
    if (autoDelete) deleteMe();
}
