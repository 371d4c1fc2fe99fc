#pragma once

// A command-line program's two streams caught in memory, for running its parsing and its loop
// in the test's own process.

#include "cli/console.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>

namespace fry::test {

class CapturedConsole
{
public:
    CapturedConsole()
    {
        m_out = open_memstream(&m_outBuffer, &m_outSize);
        m_err = open_memstream(&m_errBuffer, &m_errSize);
        if (!m_out || !m_err)
            qFatal("cannot open memory streams");
    }
    ~CapturedConsole()
    {
        if (m_out)
            std::fclose(m_out);
        std::fclose(m_err);
        std::free(m_outBuffer);
        std::free(m_errBuffer);
    }
    CapturedConsole(const CapturedConsole &) = delete;
    CapturedConsole &operator=(const CapturedConsole &) = delete;

    [[nodiscard]] cli::Console console() const { return {m_out, m_err}; }
    // What was written so far. After a run that closed the output, call OutputClosed() first.
    [[nodiscard]] QByteArray Out()
    {
        if (m_out)
            std::fflush(m_out);
        return QByteArray(m_outBuffer, qsizetype(m_outSize));
    }
    [[nodiscard]] QByteArray Err()
    {
        std::fflush(m_err);
        return QByteArray(m_errBuffer, qsizetype(m_errSize));
    }
    // The program closed its output (its buffer stays readable).
    void OutputClosed() { m_out = nullptr; }

private:
    std::FILE *m_out = nullptr;
    std::FILE *m_err = nullptr;
    char *m_outBuffer = nullptr;
    char *m_errBuffer = nullptr;
    size_t m_outSize = 0;
    size_t m_errSize = 0;
};

} // namespace fry::test
