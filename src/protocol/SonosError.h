#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

// A speaker answered, and the answer reports a failure (any status but 200 to a control call,
// a refused subscription). The description is the only text callers show.
struct SonosError : std::exception {
    SonosError(std::optional<QString> description, std::optional<QString> upnpCode,
               std::optional<int> status = std::nullopt)
        : errorDescription(std::move(description)), code(std::move(upnpCode)), httpStatus(status),
          utf8(errorDescription.value_or(QString()).toUtf8()) {}

    std::optional<QString> errorDescription;
    std::optional<QString> code;   // the UPnP error code, when the speaker gave one
    std::optional<int> httpStatus; // the answer's HTTP status, where the caller kept it

    // The speaker refused the request as such (403), as speakers do while they serve nothing
    // at all: it counts like one that gave no answer and may hold no subscription meanwhile.
    bool forbidden() const { return httpStatus == 403; }

    const char* what() const noexcept override { return utf8.constData(); }

private:
    QByteArray utf8;
};
