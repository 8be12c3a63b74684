/*
 * Translates the rule editor's texts by exact lookup in one constant table, with the language
 * chosen by the shared table helpers. There are no patterns: a text that differs from a source by
 * even one character or space comes back unchanged.
 */
#include "pages/tovra/brand/tovra_rule_l10n.h"

#include <array>

namespace tovra::pages::brand {

namespace {

// Sources are compared whole, so "匹配" and "匹配内容" do not get in each other's way whatever their
// order. A source must be spelt just as the editor makes it, punctuation included, or its
// translation is not found. The array size must be raised with each new row, or the table does not
// compile.
constexpr std::array<TovraTextRow, 40> rows{{
    {u"规则编辑", u"Rule Editor", u"規則編輯"},
    {u"快速", u"Quick", u"快速"},
    {u"高级", u"Advanced", u"進階"},
    {u"规则类型", u"Rule Type", u"規則類型"},
    {u"策略", u"Policy", u"策略"},
    {u"匹配内容", u"Match Content", u"匹配內容"},
    {u"添加规则", u"Add Rule", u"新增規則"},
    {u"导入规则", u"Import Rules", u"匯入規則"},
    {u"高级文本", u"Advanced Text", u"進階文字"},
    {u"批量导入", u"Bulk Import", u"批量匯入"},
    {u"已添加规则", u"Added Rules", u"已新增規則"},
    {u"暂无自定义规则，可以用上方快速添加或批量导入。", u"No custom rules yet. Use Quick Add or Bulk Import above.",
     u"暫無自訂規則，可以用上方快速新增或批量匯入。"},
    {u"域名后缀", u"Domain Suffix", u"域名後綴"},
    {u"匹配主域名和全部子域名", u"Match root domain and all subdomains", u"匹配主域名和全部子域名"},
    {u"完整域名", u"Domain", u"完整域名"},
    {u"只匹配这个完整域名", u"Match this exact domain", u"只匹配這個完整域名"},
    {u"域名关键词", u"Domain Keyword", u"域名關鍵字"},
    {u"域名里包含关键词就生效", u"Match domains containing the keyword", u"域名裡包含關鍵字就生效"},
    {u"匹配 IPv4 网段", u"Match IPv4 CIDR ranges", u"匹配 IPv4 網段"},
    {u"匹配 IPv6 网段", u"Match IPv6 CIDR ranges", u"匹配 IPv6 網段"},
    {u"按国家/地区 IP 库匹配", u"Match country or region IP database", u"按國家/地區 IP 庫匹配"},
    {u"按域名规则集匹配", u"Match domain rule sets", u"按域名規則集匹配"},
    {u"进程名", u"Process Name", u"進程名"},
    {u"桌面端按进程名匹配", u"Match by desktop process name", u"桌面端按進程名匹配"},
    {u"最终规则", u"Final Rule", u"最終規則"},
    {u"没有命中前面规则时使用", u"Use when previous rules do not match", u"沒有命中前面規則時使用"},
    {u"代理", u"Proxy", u"代理"},
    {u"走当前节点策略", u"Use current node strategy", u"走目前節點策略"},
    {u"直连", u"Direct", u"直連"},
    {u"不经过代理", u"Bypass proxy", u"不經過代理"},
    {u"拒绝", u"Reject", u"拒絕"},
    {u"直接拦截", u"Block directly", u"直接攔截"},
    {u"一行一条规则，兼容常见规则写法；FINAL 会自动转换为 MATCH，PROXY 会自动转换为当前代理组。",
     u"One rule per line. FINAL is converted to MATCH, and PROXY is converted to the current proxy group.",
     u"一行一條規則，兼容常見規則寫法；FINAL 會自動轉換為 MATCH，PROXY 會自動轉換為目前代理組。"},
    {u"查看详情", u"View Details", u"查看詳情"},
    {u"规则详情", u"Rule Details", u"規則詳情"},
    {u"删除", u"Delete", u"刪除"},
    {u"关闭", u"Close", u"關閉"},
    {u"类型", u"Type", u"類型"},
    {u"匹配", u"Match", u"匹配"},
    {u"最终匹配", u"Final Match", u"最終匹配"},
}};

} // namespace

// "策略" gives "Policy" with `english` set, whatever `traditional` says.
QString tovraRuleText(const QString& text, bool english, bool traditional)
{
    // Looked up even when neither flag is set; the form is then the row's source, which equals the
    // text, so the result is the same as for an unknown text.
    const TovraTextRow* row = findTovraTextRow(rows, text);
    return row ? tovraTextForm(*row, english, traditional).toString() : text;
}

// Refers to the constant table itself, so the view stays valid for the whole run.
std::span<const TovraTextRow> tovraRuleRows() { return rows; }

} // namespace tovra::pages::brand
