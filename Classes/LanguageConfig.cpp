#include "Classes/LanguageConfig.h"

namespace kite {

namespace {
LanguageConfig* g_sharelanuage = nullptr;
}  // namespace

LanguageConfig* LanguageConfig::shareLanguageConfig() {
    if (!g_sharelanuage) g_sharelanuage = new LanguageConfig();
    return g_sharelanuage;
}

LanguageConfig::LanguageConfig() {
    // The order matters: CHECK_WIFI is assigned twice and keeps the second
    // text, the one the failed token request shows.
    m_texts["CHECK_WIFI"] = "连接失败，请检查网络";
    m_texts["CURRENT_LOAING_PROCCESS"] = "当前更新进度";
    m_texts["DOWM_SPEED"] = "下载速度";
    m_texts["TOTAL_PROCCESS"] = "总进度";
    m_texts["UPDATE_VERSION"] = "请更新到最新版本";
    m_texts["CHECK_WIFI"] = "文件下载失败，请检查网络 错误码";
    m_texts["DOWNING_FILES"] = "正在下载最新文件...";
    m_texts["RELEASE_FILES"] = "正在释放文件...";
    m_texts["ENTER_GAME"] = "进入游戏中...";
    m_texts["CHECKING_VERSION"] = "检查最新版本...";
}

std::string LanguageConfig::GetString(const std::string& key) const {
    auto it = m_texts.find(key);
    return it == m_texts.end() ? std::string() : it->second;
}

}  // namespace kite
