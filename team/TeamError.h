#pragma once

#include <QString>

#include "Error.h"

namespace corvane::team {

// A failure talking to the team server. The message is what the user sees;
// the kind lets a caller react (ask for the password again, say who may do
// what) without reading the text.
class TeamError : public Error {
public:
    enum class Kind {
        Settings,          // [Team] in Corvane.ini is missing something or unsafe
        Unreachable,       // no connection: server down, no such host, TLS, timeout
        WrongPassword,     // the server refused the user name and password
        PermissionDenied,  // the server refused a statement this role may not run
        Schema,            // the database is not one Corvane can use (as it is)
        Statement,         // any other failure of a statement
    };

    TeamError(Kind kind, const QString& message, const QString& sqlState = QString())
        : Error(message), kind_(kind), sqlState_(sqlState) {}
    Kind kind() const noexcept { return kind_; }
    // The server's five-character error code, when it sent one.
    const QString& sqlState() const noexcept { return sqlState_; }

private:
    Kind kind_;
    QString sqlState_;
};

}  // namespace corvane::team
