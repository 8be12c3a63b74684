#include "pages/tovra/account/chain_status.h"

using namespace Qt::StringLiterals;

namespace tovra::pages::account {

namespace {

// `applyEnded`: an application of these very settings has just ended, so a
// core without them did not take it. Otherwise the core is between
// configurations (starting, restarting, taking a TUN change) and is told them
// next: nothing failed.
QString notInEffectReason(TovraChainState state, const QString& entry, bool applyEnded)
{
    const QString name = entry.trimmed();
    switch (state) {
    case TovraChainState::entryIsGroup:
        return u"入口「%1」是节点组，请在节点选择中选择一个节点"_s.arg(name);
    case TovraChainState::entryMissing:
        return u"入口节点「%1」不在当前配置中"_s.arg(name);
    case TovraChainState::noGroups:
        return u"当前配置没有代理组"_s;
    case TovraChainState::ownGroups:
        return u"当前配置使用自定义代理组"_s;
    case TovraChainState::ownRules:
        return u"当前配置使用自定义规则"_s;
    case TovraChainState::finalRuleAhead:
        return u"自定义规则中的最终规则排在链式代理之前"_s;
    case TovraChainState::notConnected:
        return u"代理未连接"_s;
    case TovraChainState::globalMode:
        return u"全局模式不经过规则"_s;
    case TovraChainState::directMode:
        return u"直连模式不经过规则"_s;
    default:
        return applyEnded ? u"配置未能应用到核心"_s : u"配置尚未应用到核心"_s;
    }
}

} // namespace

QString chainNotInEffectMessage(TovraChainState state, const QString& entry)
{
    return u"链式代理未生效："_s + notInEffectReason(state, entry, false);
}

QString chainSavedNotInEffectMessage(TovraChainState state, const QString& entry)
{
    return u"链式代理已保存，暂未生效："_s + notInEffectReason(state, entry, true);
}

} // namespace tovra::pages::account
