#pragma once

#include <cstdio>
#include <QByteArray>
#include <QString>
#include <unistd.h>

// Collects what the code under test prints on standard error, from its
// construction until finish() (or its destruction).
class StderrCapture {
public:
    StderrCapture()
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        m_file = std::tmpfile();
        ::dup2(::fileno(m_file), STDERR_FILENO);
    }
    ~StderrCapture() { finish(); }
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    QString finish()
    {
        if (m_file) {
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            std::rewind(m_file);
            QByteArray bytes;
            char buffer[4096];
            size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
                bytes.append(buffer, static_cast<qsizetype>(n));
            std::fclose(m_file);
            m_file = nullptr;
            m_text = QString::fromUtf8(bytes);
        }
        return m_text;
    }

private:
    int m_saved { -1 };
    std::FILE *m_file { nullptr };
    QString m_text;
};
