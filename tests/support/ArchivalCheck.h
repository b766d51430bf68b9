/*
 * Judges a PDF by running two external programs in turn and gathering their objections in one
 * list. A Python script held in a string opens the file, compares it with the expected properties
 * and prints its faults as a JSON array, which becomes the first entries. qpdf then checks the
 * file's structure and adds at most one entry. A script that can't run ends the check early with a
 * single entry, so a tool that is not installed shows up as a fault and not as a pass.
 */
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testing {

// What the PDF should say of itself.
struct ExpectedProperties {
    // The comparison is exact. An empty title, subject or creator matches an absent entry; an
    // empty author does not, because dc:creator must be a list holding exactly that one name.
    QString title, author, subject, creator;
};

// The archival (PDF/A-1b) requirements a PDF fails, read with pikepdf (the
// Debian package, under the system's Python):
// not encrypted; XMP metadata naming PDF/A-1B; an sRGB output intent with
// its profile; the expected Title, Author, Subject and Creator in the
// document information and the same in the XMP; every font embedded, its
// /BaseFont carrying the subset tag of its /FontName; no transparency; and
// `qpdf --check` clean. Empty when it meets them all.
inline QStringList archivalFaults(const QString &path, const ExpectedProperties &expected)
{
    // The script's lines must keep their indentation, which Python reads. Fonts are remembered by
    // object number, so one shared by several pages is checked once. A composite font keeps its
    // descriptor on its descendant, so the font and its descendants are searched together and must
    // all bear the descriptor's name: /ABCDEF+Arial passes the tag test, /Arial does not. Form
    // XObjects are entered recursively, since they bring resources of their own. An opacity below
    // 1, such as /ca 0.5, counts as transparency, and a document without a font is a fault too.
    static const char *const kChecker = R"py(
import json, re, sys
import pikepdf
path, title, author, subject, creator = sys.argv[1:6]
faults = []
pdf = pikepdf.open(path)
if pdf.is_encrypted:
    faults.append("encrypted")
if pdf.pdf_version > "1.4":
    faults.append("version %s" % pdf.pdf_version)
meta = pdf.open_metadata()
if meta.pdfa_status != "1B":
    faults.append("XMP PDF/A identification: %r" % meta.pdfa_status)
info = pdf.docinfo
for key, want in (("/Title", title), ("/Author", author), ("/Subject", subject), ("/Creator", creator)):
    got = str(info.get(key, ""))
    if got != want:
        faults.append("%s is %r, not %r" % (key, got, want))
def xmp(key):
    value = meta.get(key)
    return value if value is not None else ""
if xmp("dc:title") != title:
    faults.append("dc:title is %r" % xmp("dc:title"))
creators = xmp("dc:creator")
if list(creators) != [author]:
    faults.append("dc:creator is %r" % (creators,))
if xmp("dc:description") != subject:
    faults.append("dc:description is %r" % xmp("dc:description"))
if xmp("xmp:CreatorTool") != creator:
    faults.append("xmp:CreatorTool is %r" % xmp("xmp:CreatorTool"))
if xmp("pdf:Producer") != str(info.get("/Producer", "")):
    faults.append("pdf:Producer does not match the information")
intents = [i for i in pdf.Root.get("/OutputIntents", []) if i.get("/S") == "/GTS_PDFA1"]
if len(intents) != 1 or "/DestOutputProfile" not in intents[0] or int(intents[0].DestOutputProfile.get("/N", 0)) != 3:
    faults.append("no sRGB output intent for PDF/A-1")
fonts = 0
seen = set()
def check_resources(resources, where):
    global fonts
    if resources is None:
        return
    for name, font in dict(resources.get("/Font", {})).items():
        if font.objgen in seen:
            continue
        seen.add(font.objgen)
        fonts += 1
        parts = [font] + list(font.get("/DescendantFonts", []))
        descriptor = None
        for part in parts:
            if "/FontDescriptor" in part:
                descriptor = part.FontDescriptor
        if descriptor is None or not any(k in descriptor for k in ("/FontFile", "/FontFile2", "/FontFile3")):
            faults.append("%s: font %s not embedded" % (where, font.get("/BaseFont")))
            continue
        tagged = str(descriptor.FontName)
        if not re.match(r"^/[A-Z]{6}\+", tagged):
            faults.append("%s: font %s has no subset tag" % (where, tagged))
        for part in parts:
            if str(part.get("/BaseFont")) != tagged:
                faults.append("%s: /BaseFont %s, /FontName %s" % (where, part.get("/BaseFont"), tagged))
    for name, state in dict(resources.get("/ExtGState", {})).items():
        if str(state.get("/SMask", "/None")) != "/None" or float(state.get("/CA", 1)) < 1 or float(state.get("/ca", 1)) < 1:
            faults.append("%s: transparency in %s" % (where, name))
    for name, xobject in dict(resources.get("/XObject", {})).items():
        if "/SMask" in xobject or str(xobject.get("/Group", {}).get("/S", "")) == "/Transparency":
            faults.append("%s: transparency in %s" % (where, name))
        if xobject.get("/Subtype") == "/Form":
            check_resources(xobject.get("/Resources"), where)
for number, page in enumerate(pdf.pages, 1):
    if str(page.obj.get("/Group", {}).get("/S", "")) == "/Transparency":
        faults.append("page %d: transparency group" % number)
    check_resources(page.obj.get("/Resources"), "page %d" % number)
if fonts == 0:
    faults.append("no font")
print(json.dumps(faults))
)py";
    QProcess checker;
    // The arguments go to the interpreter without a shell, so spaces and quotes in a title arrive
    // unchanged. Their order must match the unpacking of sys.argv[1:6] in the script.
    checker.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kChecker), path, expected.title,
                                              expected.author, expected.subject, expected.creator});
    // An uncaught Python exception, such as a failed import of pikepdf or a file it can't open,
    // ends with exit code 1, and its traceback becomes the fault. A start that fails or a run over
    // 60 seconds also ends here.
    if (!checker.waitForFinished(60000) || checker.exitCode() != 0)
        return {QStringLiteral("the checker failed: ") + QString::fromUtf8(checker.readAllStandardError())};
    QStringList faults;
    for (const QJsonValue &fault : QJsonDocument::fromJson(checker.readAllStandardOutput()).array())
        faults.append(fault.toString());
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    // qpdf exits with 3 when it has only warnings, so a warning counts as a fault as well. Both
    // output channels are joined because the findings may be on either.
    if (!qpdf.waitForFinished(60000) || qpdf.exitCode() != 0)
        faults.append(QStringLiteral("qpdf --check: ") + QString::fromUtf8(qpdf.readAllStandardOutput()) +
                      QString::fromUtf8(qpdf.readAllStandardError()));
    return faults;
}

} // namespace testing
