#pragma once

#include <functional>
#include <string>

namespace zorn::format {

// Base of the formatted values of the REST model (DateTime). A value can tell
// one listener about every change of its text, so that a model field that
// shows the value follows it.
class Value {
public:
    using PostValueChangeCallback = std::function<void(const std::string& newText)>;

    virtual ~Value() = default;

    virtual std::string GetValue() const = 0;

    void SetPostValueChangeCallback(PostValueChangeCallback callback) { m_postValueChange = std::move(callback); }
    // Empty when none is installed.
    const PostValueChangeCallback& GetPostValueChangeCallback() const { return m_postValueChange; }

protected:
    Value() = default;
    Value(const Value&) = default;
    Value& operator=(const Value&) = default;

    // Called by a derived value after a change; runs the callback with the new text.
    void ValueChanged() const;

private:
    PostValueChangeCallback m_postValueChange;
};

}  // namespace zorn::format
