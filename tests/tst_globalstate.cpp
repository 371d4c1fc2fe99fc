// No mutable state outside the objects that own it: the production sources hold no writable
// variable at namespace scope, no static data member and no function-static that is not const.
// The program's state lives in its Workspace and is passed explicitly.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// The sources searched, below the source tree.
const QStringList kProductionFolders = {
    QStringLiteral("core"), QStringLiteral("workflow"), QStringLiteral("platform"), QStringLiteral("ui"),
    QStringLiteral("app"),  QStringLiteral("cli"),      QStringLiteral("util")};

// Mutable state that is allowed, by file and name, each with its reason.
struct Allowed {
    // Path below the source tree with forward slashes, compared as a whole, so the same file name
    // in another folder is not excused.
    const char *file;
    // The bare name as MutableGlobals reports it, without scope: a definition `int A::s_count =
    // 0;` comes out as `s_count`.
    const char *name;
    // For the reader of the table only; neither IsAllowed nor the tests look at it.
    const char *reason;
};
// An entry excuses every finding of that name in its file, whichever scope it is in, and
// allowedStillThere fails once the scan no longer finds the name there.
const Allowed kAllowed[] = {
    {"core/fry/fryraster.cpp", "gForcedKernel",
     "the Fry raster's pair kernel is one choice for the process (the processor's best, unless the raster's "
     "tests and benchmarks force one to compare them); atomic, as the raster's workers read it"},
    {"platform/helpviewer.cpp", "viewer",
     "the one help viewer window of the process, shared by every window and workspace as a desktop's help "
     "viewer is; a QPointer, so that closing the viewer forgets it"},
};

// The text with comments, string and character literals blanked (line breaks kept), so that
// the scan below sees only code.
QString CodeOnly(const QString &text)
{
    // Characters are overwritten one for one, so the line numbers counted later in the blanked
    // text are those of the source.
    QString out = text;
    enum { Code, Line, Block, String, Char, Raw } state = Code;
    QString rawEnd;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        const QChar next = i + 1 < out.size() ? out[i + 1] : QChar();
        switch (state) {
        case Code:
            if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
                state = Line;
                // Only the first slash goes here; the second is blanked by the Line state on the
                // next pass.
                out[i] = QLatin1Char(' ');
            } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                state = Block;
                out[i] = QLatin1Char(' ');
            } else if (c == QLatin1Char('R') && next == QLatin1Char('"') &&
                       (i == 0 || !(out[i - 1].isLetterOrNumber() || out[i - 1] == QLatin1Char('_')))) {
                // What stands between the quote and the parenthesis is the raw string's own
                // delimiter. For R"x(a)"b)x" the end mark becomes )x" and so the )" after the a
                // does not close the literal.
                const qsizetype open = out.indexOf(QLatin1Char('('), i + 2);
                rawEnd = QLatin1Char(')') + out.mid(i + 2, open - i - 2) + QLatin1Char('"');
                state = Raw;
                // The loop's increment then starts at the first character of the content.
                i = open;
            } else if (c == QLatin1Char('"')) {
                // The quotes themselves stay in the text; just what lies between them is blanked,
                // so a semicolon or brace in a literal cannot end a statement or open a block.
                state = String;
            } else if (c == QLatin1Char('\'') && !(i > 0 && out[i - 1].isDigit())) {
                // An apostrophe straight after a digit is a separator, as in 1'000, and opens no
                // literal.
                state = Char;
            }
            break;
        case Line:
            if (c == QLatin1Char('\n'))
                state = Code;
            else
                out[i] = QLatin1Char(' ');
            break;
        case Block:
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                // Both characters are taken at once; otherwise the slash would be read again as
                // code and could seem to start another comment.
                out[i] = out[i + 1] = QLatin1Char(' ');
                ++i;
                state = Code;
            } else if (c != QLatin1Char('\n')) {
                out[i] = QLatin1Char(' ');
            }
            break;
        case String:
        case Char:
            if (c == QLatin1Char('\\')) {
                // The escaped character is blanked along with its backslash, so \" does not end
                // the string. A line break after the backslash is left alone, to keep the line
                // count right.
                out[i] = QLatin1Char(' ');
                if (i + 1 < out.size() && out[i + 1] != QLatin1Char('\n'))
                    out[++i] = QLatin1Char(' ');
            } else if (c == (state == String ? QLatin1Char('"') : QLatin1Char('\''))) {
                state = Code;
            } else if (c != QLatin1Char('\n')) {
                out[i] = QLatin1Char(' ');
            }
            break;
        case Raw:
            // Backslashes mean nothing in a raw string: only the full end mark closes it.
            if (out.mid(i, rawEnd.size()) == rawEnd) {
                i += rawEnd.size() - 1;
                state = Code;
            } else if (c != QLatin1Char('\n')) {
                out[i] = QLatin1Char(' ');
            }
            break;
        }
    }
    // Preprocessor lines are not declarations.
    static const QRegularExpression directive(QStringLiteral("^[ \\t]*#[^\\n]*"),
                                              QRegularExpression::MultilineOption);
    // Done after the blanking, so that a # at the start of a line inside a raw string or block
    // comment is not taken for a directive. The line break is not part of the match and stays.
    out.replace(directive, QString());
    return out;
}

// Whether the declaration `statement` (initializer and braces taken out) declares an object that
// can be written: not a function, type, alias or template, and not const (a pointer is const
// only when the pointer itself is).
QString MutableName(QString statement, bool memberScope)
{
    // Runs of spaces and line breaks become single spaces, so a declaration spread over several
    // lines is matched like one on a single line.
    statement = statement.simplified();
    static const QRegularExpression skipped(QStringLiteral(
        "^(using|typedef|template|namespace|class|struct|union|enum|friend|static_assert|return|public|"
        "private|protected|Q_[A-Z_]+|signals|Q_SIGNALS|Q_SLOTS|explicit|virtual|operator)\\b"));
    if (statement.isEmpty() || skipped.match(statement).hasMatch())
        return {};
    // A macro call standing alone (Q_DECLARE_METATYPE(X)) declares nothing.
    static const QRegularExpression macro(QStringLiteral("^[A-Z_][A-Z0-9_]*\\s*\\(.*\\)$"));
    if (macro.match(statement).hasMatch())
        return {};
    // Cutting at the first = keeps calls in the initializer out of the parenthesis test below:
    // `QString s = F()` is judged as `QString s`, not as a function.
    const qsizetype assign = statement.indexOf(QLatin1Char('='));
    QString declarator = assign >= 0 ? statement.left(assign).trimmed() : statement;
    // A function (declaration, or a member function): parentheses in the declarator.
    if (declarator.contains(QLatin1Char('(')))
        return {};
    if (memberScope && !QRegularExpression(QStringLiteral("\\bstatic\\b")).match(declarator).hasMatch())
        return {}; // an ordinary data member belongs to its object
    // Template arguments say nothing of the object's own constness (std::vector<const T *>).
    static const QRegularExpression arguments(QStringLiteral("<[^<>]*>"));
    // One pass removes only brackets with none inside them, so nested arguments go from the inside
    // out. `std::vector<const T *> gList` becomes `std::vector gList`: neither the const nor the
    // star of the argument counts.
    while (declarator.contains(arguments))
        declarator.replace(arguments, QStringLiteral(" "));
    // With a pointer, only what follows the last star decides. `const char *kPage` has `kPage`
    // there and can be pointed elsewhere, so it is reported; `const char *const kE` has a const
    // there and is not.
    const qsizetype star = declarator.lastIndexOf(QLatin1Char('*'));
    const bool pointerConst =
        star >= 0 &&
        QRegularExpression(QStringLiteral("^\\s*const\\b")).match(declarator.mid(star + 1)).hasMatch();
    // For a pointer an empty text is matched, so a const on the pointed-to type cannot excuse the
    // pointer.
    const bool isConst = QRegularExpression(QStringLiteral("\\b(const|constexpr|constinit\\s+const)\\b"))
                             .match(star >= 0 ? QString() : declarator)
                             .hasMatch();
    if (isConst || pointerConst)
        return {};
    // `extern int x;` declares a global as much as its definition does.
    static const QRegularExpression last(QStringLiteral("([A-Za-z_]\\w*)\\s*(\\[[^\\]]*\\]\\s*)*$"));
    // Array extents after the name are skipped: `int gTable[4]` gives `gTable`. A lone word, such
    // as the `DefinedType` left behind by a plain class definition, has nothing before it and is
    // rejected below.
    const QRegularExpressionMatch name = last.match(declarator);
    // A declarator with a type and a name: at least two words.
    if (!name.hasMatch() ||
        !declarator.left(name.capturedStart(1)).contains(QRegularExpression(QStringLiteral("\\w"))))
        return {};
    return name.captured(1);
}

struct Finding {
    // Without type or scope, ready to be compared with the allowed names.
    QString name;
    // Counted from 1; the line on which the statement begins, not the one with its semicolon.
    int line = 0;
};

// Every mutable variable at namespace scope, static data member, function-static and
// thread_local in one source text.
std::vector<Finding> MutableGlobals(const QString &source)
{
    // The scan is one pass over the blanked text with a stack of open blocks. Each semicolon
    // closes a statement, and the innermost block decides which rule that statement is judged by.
    const QString code = CodeOnly(source);
    // At namespace scope any writable variable counts, in a type only static members, in code only
    // what starts with static or thread_local.
    enum class Block { Namespace, Type, Code, Init };
    std::vector<Block> blocks;
    std::vector<Finding> found;
    QString statement; // the text since the last ; { or } of the present block
    int statementLine = 1;
    int line = 1;
    // An empty stack is the file's top level, which follows the same rule as a namespace.
    const auto scope = [&blocks] { return blocks.empty() ? Block::Namespace : blocks.back(); };
    const auto inCode = [&blocks] {
        // Looks through the whole stack, where scope() sees just the top: in a struct declared
        // inside a function, scope() gives Type while this gives true.
        for (Block b : blocks)
            if (b == Block::Code)
                return true;
        return false;
    };
    const auto endStatement = [&] {
        const QString s = statement.simplified();
        if (!s.isEmpty()) {
            const Block here = scope();
            if (here == Block::Code) {
                static const QRegularExpression local(QStringLiteral("^(static|thread_local)\\b"));
                if (local.match(s).hasMatch()) {
                    // The member flag is false because the keyword was already checked above;
                    // MutableName must not ask for a static that has just been removed.
                    const QString name = MutableName(
                        QString(s).remove(QRegularExpression(QStringLiteral("^(static|thread_local)\\s+"))),
                        false);
                    if (!name.isEmpty())
                        found.push_back({name, statementLine});
                }
            } else if (here == Block::Namespace || here == Block::Type) {
                // At member scope MutableName drops everything without static, since ordinary
                // members belong to their object.
                const QString name = MutableName(s, here == Block::Type);
                if (!name.isEmpty())
                    found.push_back({name, statementLine});
            }
        }
        statement.clear();
    };
    int initDepth = 0; // braces of an initializer inside the statement being read
    for (const QChar c : code) {
        // Counted before initializers are skipped, so that a table over several lines does not
        // shift the lines reported after it.
        if (c == QLatin1Char('\n'))
            ++line;
        // Follows the current line while the statement is still blank, and so stops at the line of
        // its first character.
        if (statement.trimmed().isEmpty())
            statementLine = line;
        // The contents of an initializer are dropped up to the matching brace, so its own braces
        // neither open blocks nor end the statement, which goes on after it.
        if (initDepth > 0) {
            if (c == QLatin1Char('{'))
                ++initDepth;
            else if (c == QLatin1Char('}'))
                --initDepth;
            continue;
        }
        if (c == QLatin1Char(';')) {
            endStatement();
        } else if (c == QLatin1Char('{')) {
            // The text before the brace tells what the brace opens.
            const QString head = statement.simplified();
            static const QRegularExpression ns(
                QStringLiteral("^(inline\\s+)?namespace\\b[^()]*$|^extern\\s*$"));
            // A parenthesis in the head rules a type out: `struct S F()` begins a function, not a
            // struct.
            static const QRegularExpression type(
                QStringLiteral("^(template\\s*<.*>\\s*)?(class|struct|union)\\b[^(]*$"));
            static const QRegularExpression enumeration(QStringLiteral("^enum\\b"));
            // Heads of code: a parameter list, with or without trailing keywords or a return type;
            // a constructor's initializer list; a bare block; a lambda without parameters, which
            // ends in `]`. `int gTable[4] =` ends in = and so is an initializer.
            static const QRegularExpression body(
                QStringLiteral("(\\)|\\b(const|override|final|noexcept|mutable|else|do|try))\\s*(->[^{]*)?$|"
                               "\\)\\s*:.*$|^$|\\]\\s*$"));
            // Namespaces and types are tried first, since their heads fit no form of body and
            // would otherwise be skipped as initializers, with all they hold.
            if (ns.match(head).hasMatch()) {
                blocks.push_back(Block::Namespace);
                statement.clear();
            } else if (type.match(head).hasMatch()) {
                blocks.push_back(Block::Type);
                statement.clear();
            } else if (enumeration.match(head).hasMatch() || (!inCode() && !body.match(head).hasMatch())) {
                // An initializer (`int x{1}`, `= {...}`) or an enumeration: part of the statement.
                initDepth = 1;
                // An enumeration's head goes too, so nothing of it is judged. Of `std::atomic<int>
                // gCount{0}` the head stays, and the semicolon then finds `std::atomic<int>
                // gCount`.
                if (enumeration.match(head).hasMatch())
                    statement.clear();
            } else {
                // Within code any other brace counts as a nested block.
                blocks.push_back(Block::Code);
                statement.clear();
            }
        } else if (c == QLatin1Char('}')) {
            // A closing brace without an open block is ignored rather than popping an empty stack.
            if (!blocks.empty()) {
                const Block closed = blocks.back();
                blocks.pop_back();
                // `struct {...} gState;` and `class X {...};`: what follows a type is a statement.
                statement.clear();
                // The placeholder stands in for the type's name: `} gState;` becomes `DefinedType
                // gState` and is reported, while `};` leaves a single word and is not.
                if (closed == Block::Type)
                    statement = QStringLiteral("DefinedType ");
            }
        } else {
            statement += c;
        }
    }
    // In the order of the source, which the expected names in checkerFinds_data rely on.
    return found;
}

// Both must match exactly, so a variable of the same name in another file is still a finding.
bool IsAllowed(const QString &file, const QString &name)
{
    for (const Allowed &a : kAllowed)
        if (file == QLatin1String(a.file) && name == QLatin1String(a.name))
            return true;
    return false;
}

} // namespace

// checkerFinds tests the scanner on small sources with known answers; the other two tests run that
// same scanner on the real tree, so their results are worth only as much as its rows cover.
class TestGlobalState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void checkerFinds_data();
    void checkerFinds();
    void productionHoldsNone();
    void allowedStillThere();
};

void TestGlobalState::checkerFinds_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("found"); // names, space separated

    QTest::newRow("function static int") << "void F()\n{\n    static int x;\n    ++x;\n}\n"
                                         << "x";
    QTest::newRow("function static object")
        << "QString &Name()\n{\n    static QString name;\n    return name;\n}\n"
        << "name";
    // The head `auto f = []` ends in a bracket, so the brace opens code and the static inside is
    // seen.
    QTest::newRow("static in a lambda") << "auto f = [] {\n    static bool told = false;\n};\n"
                                        << "told";
    // The trailing const must not hide that a function body begins, nor the nested if that the
    // static is still in code.
    QTest::newRow("static in a method")
        << "void A::B() const\n{\n    if (x) {\n        static double d = 1;\n    }\n}\n"
        << "d";
    QTest::newRow("namespace int") << "namespace fry {\nint gX = 0;\n}\n"
                                   << "gX";
    QTest::newRow("anonymous namespace QString") << "namespace fry {\nnamespace {\nQString gY;\n}\n}\n"
                                                 << "gY";
    QTest::newRow("global pointer") << "Window *frmData = nullptr;\n"
                                    << "frmData";
    // Only the characters are const here; the pointer can be changed.
    QTest::newRow("pointer to const") << "const char *kPage = \"x\";\n"
                                      << "kPage";
    QTest::newRow("extern reference") << "extern double &gFryZoom;\n"
                                      << "gFryZoom";
    QTest::newRow("brace initialised") << "std::atomic<int> gCount{0};\n"
                                       << "gCount";
    QTest::newRow("array") << "int gTable[4] = {1, 2, 3, 4};\n"
                           << "gTable";
    // One static and one ordinary member: only the first may be reported.
    QTest::newRow("static member") << "class A\n{\n    static int s_count;\n    int m_x = 0;\n};\n"
                                   << "s_count";
    QTest::newRow("thread_local") << "void F()\n{\n    thread_local int t = 0;\n}\n"
                                  << "t";
    // Needs the placeholder that is set when a type closes.
    QTest::newRow("after a struct") << "struct S {\n    int a;\n} gState;\n"
                                    << "gState";
    QTest::newRow("two in one file") << "int a;\nvoid F()\n{\n    static int b;\n}\n"
                                     << "a b";

    // `QStringLiteral(...)` stands after the = and so does not make kC look like a function; kE is
    // const after its star.
    QTest::newRow("constants")
        << "const int kA = 1;\nconstexpr double kB = 2;\nstatic const QString kC = "
           "QStringLiteral(\"c\");\ninline constexpr int kD = 3;\nconst char *const kE = \"e\";\n"
        << "";
    QTest::newRow("function static const") << "void F()\n{\n    static const QStringList kList = {\"a\"};\n"
                                              "    static constexpr int kN = 3;\n}\n"
                                           << "";
    // Make is static but a function, and kLimit is static but constexpr; neither is state.
    QTest::newRow("functions and types")
        << "int F(int x);\nQString G();\nclass A;\nstruct B {\n    int x = 0;\n    static int Make();\n    "
           "static constexpr int kLimit = 4;\n};\nenum class E { One, Two };\nusing T = int;\n"
        << "";
    // The semicolons in the for header split it into pieces, none of which starts with static.
    QTest::newRow("locals")
        << "void F()\n{\n    int x = 0;\n    QString s;\n    for (int i = 0; i < 3; ++i) {\n"
           "        double d = i;\n    }\n}\n"
        << "";
    // The last row of text holds a semicolon inside the literal, which would end the statement
    // early if it were not blanked.
    QTest::newRow("comments and text")
        << "// static int x;\n/* int gY = 0; */\nconst QString k = \"int gZ;\";\n"
        << "";
    // The brace of `m_y{x}` is taken for code and closed again; the real body then follows an
    // empty head, which counts as code too. Without that, `local` would be skipped or misjudged.
    QTest::newRow("constructor with initializers")
        << "A::A(int x) : m_x(x), m_y{x}\n{\n    int local = 0;\n}\n"
        << "";
}

void TestGlobalState::checkerFinds()
{
    QFETCH(QString, source);
    QFETCH(QString, found);
    QStringList names;
    // Names only: the rows do not check the line numbers.
    for (const Finding &f : MutableGlobals(source))
        names << f.name;
    QCOMPARE(names.join(QLatin1Char(' ')), found);
}

void TestGlobalState::productionHoldsNone()
{
    // The macro has to be a string literal supplied by the build.
    const QString root = QStringLiteral(TARNWICK_SOURCE_DIR);
    QStringList problems;
    int files = 0;
    for (const QString &folder : kProductionFolders) {
        QDirIterator it(root + QLatin1Char('/') + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            // A file that cannot be read fails the test instead of passing as free of findings.
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            ++files;
            // Drops the root and the slash after it: with the root /src,
            // /src/core/fry/fryraster.cpp becomes core/fry/fryraster.cpp, the form used in
            // kAllowed.
            const QString relative = path.mid(root.size() + 1);
            for (const Finding &f : MutableGlobals(QString::fromUtf8(file.readAll())))
                if (!IsAllowed(relative, f.name))
                    problems << QStringLiteral("%1:%2: %3").arg(relative).arg(f.line).arg(f.name);
        }
    }
    // The folders are there and were read: an empty scan would pass for nothing.
    QVERIFY2(files > 100, qPrintable(QString::number(files)));
    // Findings are gathered over all folders first, so one run lists them all with file and line.
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("mutable state outside its owner:\n") +
                                            problems.join(QLatin1Char('\n'))));
}

void TestGlobalState::allowedStillThere()
{
    // An exception whose variable has gone is stale: it would excuse the next one of that name.
    const QString root = QStringLiteral(TARNWICK_SOURCE_DIR);
    for (const Allowed &a : kAllowed) {
        QFile file(root + QLatin1Char('/') + QLatin1String(a.file));
        QVERIFY2(file.open(QIODevice::ReadOnly), a.file);
        bool there = false;
        // Asks the scanner rather than searching for the name, so an entry whose variable has
        // become const is stale as well.
        for (const Finding &f : MutableGlobals(QString::fromUtf8(file.readAll())))
            there = there || f.name == QLatin1String(a.name);
        QVERIFY2(there, a.name);
    }
}

QTEST_GUILESS_MAIN(TestGlobalState)
#include "tst_globalstate.moc"
