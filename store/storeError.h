#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace store {

// The one exception type of the store: table operations, the data file
// reader and writer throw it with the program's own message text.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// The text of whatever an operation threw.
inline QString ErrorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const StoreError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// Runs fn; on any exception returns its text instead of letting it out.
template <typename Fn> QString Guarded(Fn &&fn)
{
    try {
        fn();
        return {};
    } catch (...) {
        return ErrorText(std::current_exception());
    }
}

} // namespace store
