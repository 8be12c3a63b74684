#include "pages/tovra/account/chain_status.h"

using namespace Qt::StringLiterals;

namespace tovra::pages::account {

namespace {

QString notInEffectReason(TovraChainEffect state, const QString& entry)
{
    const QString name = entry.trimmed();
    switch (state) {
    case TovraChainEffect::entryIsGroup:
        return u"入口「%1」是节点组，请在节点选择中选择一个节点"_s.arg(name);
    case TovraChainEffect::entryMissing:
        return u"入口节点「%1」不在当前配置中"_s.arg(name);
    case TovraChainEffect::noGroups:
        return u"当前配置没有代理组"_s;
    case TovraChainEffect::ownGroups:
        return u"当前配置使用自定义代理组"_s;
    case TovraChainEffect::ownRules:
        return u"当前配置使用自定义规则"_s;
    case TovraChainEffect::finalRuleAhead:
        return u"自定义规则中的最终规则排在链式代理之前"_s;
    case TovraChainEffect::notConnected:
        return u"代理未连接"_s;
    case TovraChainEffect::globalMode:
        return u"全局模式不经过规则"_s;
    case TovraChainEffect::directMode:
        return u"直连模式不经过规则"_s;
    default:
        return u"配置未能应用到核心"_s;
    }
}

} // namespace

QString chainNotInEffectMessage(TovraChainEffect state, const QString& entry)
{
    return u"链式代理未生效："_s + notInEffectReason(state, entry);
}

QString chainSavedNotInEffectMessage(TovraChainEffect state, const QString& entry)
{
    return u"链式代理已保存，暂未生效："_s + notInEffectReason(state, entry);
}

} // namespace tovra::pages::account
