#pragma once
// The WebDAV backup settings. The password is a secret: the settings writer
// keeps it out of the stored text (see Config), and the text form hides it.
#include "common/record.h"

namespace tovra {

using namespace Qt::StringLiterals;

struct DAVProps {
    using Self = DAVProps;
    static constexpr std::string_view recordName = "DAVProps";

    QString uri;
    QString user;
    QString password;
    QString fileName = u"backup.zip"_s;

    bool operator==(const DAVProps&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(uri).required(), TOVRA_FIELD(user).required(),
                          TOVRA_FIELD(password).required().secret(), TOVRA_FIELD(fileName)};
    }
};

} // namespace tovra
