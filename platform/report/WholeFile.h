#pragma once

#include <QByteArray>
#include <QString>

namespace report {

// A report file is either written whole or not at all: the new contents go
// into a temporary file beside the destination, every write and the final
// flush to the disk are checked, the result is read back as a PDF (trailer,
// cross-reference, page count), and only then does it take the
// destination's name. On any failure the destination keeps what it held and
// a platform::Error says why: "No queda espacio en el disco ..." when the
// folder's disk is full, the system's reason otherwise. The file takes the
// mode of the one it replaces, or 0600 where that was open wider or there
// was none; a symbolic link in its place is refused, never followed nor
// replaced.

// Writes every byte to the open file, retrying interrupted writes; 0, or the
// reason (errno) why not.
int writeAll(int fd, const QByteArray &bytes);

// Writes a PDF made in memory to fileName. pages: the pages it must hold.
// (A report's PDF goes to a PendingFile instead: its size follows its rows.)
void writeWholePdf(const QString &fileName, const QByteArray &pdf, int pages);

// For a file another writer makes by name (a printer told to print into a
// file): a temporary name beside the destination to give that writer, and,
// once it has finished, the check and the rename. discard() drops the
// temporary file when the writing failed; the destination stays as it was.
class PendingFile {
public:
    explicit PendingFile(const QString &fileName);
    ~PendingFile();
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    const QString &temporaryName() const { return temporary_; }
    // Checks the PDF on the disk (read back in pieces: a long report's file
    // is never held whole in memory), then renames it.
    void commitPdf(int pages);
    void discard();
    // The writer met a failed write: the temporary file goes, and the error
    // says why (a full disk as such).
    [[noreturn]] void refuseWrite(const QString &reason);

private:
    QString fileName_;
    QString temporary_;
    bool done_ = false;
};

// Whether bytes hold a whole PDF of `pages` pages; the reason when not.
// A light check: the end-of-file marker, a startxref pointing at a
// cross-reference section (or stream), and the page tree's count.
QString pdfDefect(const QByteArray &pdf, int pages);

} // namespace report
