#pragma once
// One JSON object on one line, as every --json output prints it.
#include <QJsonObject>
#include <string>

namespace veltra::cli {

// One compact JSON object on one line. Control characters are escaped, as
// JSON requires for some and a terminal needs for the others.
std::string json_line(const QJsonObject& object);

}  // namespace veltra::cli
