#include "pages/tovra/account/chain_status.h"

using namespace Qt::StringLiterals;

namespace tovra::pages::account {

QString chainNotInEffectMessage(TovraChainState state, const QString& entry)
{
    const QString name = entry.trimmed();
    switch (state) {
    case TovraChainState::entryIsGroup:
        return u"链式代理未生效：入口「%1」是节点组，请在节点选择中选择一个节点"_s.arg(name);
    case TovraChainState::entryMissing:
        return u"链式代理未生效：入口节点「%1」不在当前配置中"_s.arg(name);
    case TovraChainState::noGroups:
        return u"链式代理未生效：当前配置没有代理组"_s;
    case TovraChainState::ownGroups:
        return u"链式代理未生效：当前配置使用自定义代理组"_s;
    case TovraChainState::ownRules:
        return u"链式代理未生效：当前配置使用自定义规则"_s;
    case TovraChainState::finalRuleAhead:
        return u"链式代理未生效：自定义规则中的最终规则排在链式代理之前"_s;
    case TovraChainState::notConnected:
        return u"链式代理未生效：代理未连接"_s;
    case TovraChainState::globalMode:
        return u"链式代理未生效：全局模式不经过规则"_s;
    case TovraChainState::directMode:
        return u"链式代理未生效：直连模式不经过规则"_s;
    default:
        return u"链式代理未生效：配置未能应用到核心"_s;
    }
}

} // namespace tovra::pages::account
