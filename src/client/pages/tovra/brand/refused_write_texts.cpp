/*
 * Builds the message from two fixed tables, one for the change and one for the cause, and hands
 * tx() the joined line in both languages.
 */
#include "pages/tovra/brand/refused_write_texts.h"

using namespace Qt::StringLiterals;

namespace tovra::pages::brand {

namespace {

struct Text {
    QString simplified;
    QString english;
};

} // namespace

QString refusedWriteText(const TextContext& context, RefusedChange change, std::exception_ptr error)
{
    // In the order of RefusedChange.
    static const Text changes[] = {
        {u"规则没有保存"_s, u"The rule was not saved"_s},
        {u"规则没有导入"_s, u"The rules were not imported"_s},
        {u"规则没有删除"_s, u"The rule was not deleted"_s},
        {u"节点选择没有保存"_s, u"The node choice was not saved"_s},
    };
    // In the order of WriteRefusal: the cause and what to do.
    static const Text causes[] = {
        {u"磁盘空间已满，请清理后重试"_s, u"the disk is full. Free some space and try again"_s},
        {u"数据正被其他程序占用，请稍后重试"_s, u"another program is using the data. Try again in a moment"_s},
        {u"数据文件无法写入，请检查文件权限"_s, u"the data file cannot be written. Check its permissions"_s},
        {u"写入本地数据时出错，请稍后重试"_s, u"writing the local data failed. Try again in a moment"_s},
    };
    // The enum value is the index, so nodeChoice (3) picks the fourth entry. A value added to
    // either enum needs its entry at the same place, or the index runs past the table.
    const Text& what = changes[std::size_t(change)];
    const Text& why = causes[std::size_t(writeRefusalOf(error))];
    // The English causes begin in lower case because they follow the colon, as in "The rule was
    // not saved: the disk is full."
    return tx(context, what.simplified + u"："_s + why.simplified, what.english + u": "_s + why.english);
}

} // namespace tovra::pages::brand
