#include "common/json.h"

#include <vector>

namespace tovra {

bool jsonShapeWithin(const QByteArray& bytes, int maxDepth, qint64 maxKeyComparisons)
{
    // Per open container: the keys of an object so far, -1 for a list.
    std::vector<qint64> keys;
    qint64 comparisons = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (qsizetype(keys.size()) >= maxDepth)
                return false;
            keys.push_back(c == '{' ? 0 : -1);
        } else if (c == ']' || c == '}') {
            if (!keys.empty())
                keys.pop_back();
        } else if (c == ':' && !keys.empty() && keys.back() >= 0) {
            // Each new key is compared with every key of its object before it.
            comparisons += keys.back()++;
            if (comparisons > maxKeyComparisons)
                return false;
        }
    }
    return true;
}

} // namespace tovra
