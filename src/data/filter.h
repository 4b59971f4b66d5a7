#pragma once
// Placeholder until the filter parser lands.
#include "platform/values.h"
#include <QList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
namespace filter {
struct Column { QString name; FieldKind kind; };
class FilterError : public std::runtime_error { using std::runtime_error::runtime_error; };
class Filter {
public:
    static Filter parse(const QString&, const QList<Column>&) { return {}; }
    bool isEmpty() const { return true; }
    bool matches(const std::function<QVariant(int)>&) const { return true; }
};
}
