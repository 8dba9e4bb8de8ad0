#pragma once

#include <QObject>
#include <QString>
#include <gtest/gtest.h>

namespace vdx::test {

/// The child of the given class and object name; a test failure and null when there is none.
template <typename T> T* namedChild(const QObject& parent, const char* name) {
    T* c = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

} // namespace vdx::test
