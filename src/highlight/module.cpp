// The highlighting module: KDE's KSyntaxHighlighting behind the plain calls
// of module_api.h. Built as folianhighlight.so and loaded only when a run
// highlights; the only code that includes Qt and KF5 headers.

#include <KSyntaxHighlighting/AbstractHighlighter>
#include <KSyntaxHighlighting/Definition>
#include <KSyntaxHighlighting/Format>
#include <KSyntaxHighlighting/Repository>
#include <KSyntaxHighlighting/State>
#include <KSyntaxHighlighting/Theme>
#include <QString>
#include <QStringView>
#include <QVector>
#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <memory>

#include "highlight/highlight.h"
#include "highlight/module_api.h"

namespace {

namespace ksh = KSyntaxHighlighting;

// The library's semantic style in our numbering.
SyntaxStyle syntaxStyleOf(ksh::Theme::TextStyle style) {
  // clang-format off
  switch (style) {
    case ksh::Theme::Normal: return SyntaxStyle::Normal;
    case ksh::Theme::Keyword: return SyntaxStyle::Keyword;
    case ksh::Theme::Function: return SyntaxStyle::Function;
    case ksh::Theme::Variable: return SyntaxStyle::Variable;
    case ksh::Theme::ControlFlow: return SyntaxStyle::ControlFlow;
    case ksh::Theme::Operator: return SyntaxStyle::Operator;
    case ksh::Theme::BuiltIn: return SyntaxStyle::BuiltIn;
    case ksh::Theme::Extension: return SyntaxStyle::Extension;
    case ksh::Theme::Preprocessor: return SyntaxStyle::Preprocessor;
    case ksh::Theme::Attribute: return SyntaxStyle::Attribute;
    case ksh::Theme::Char: return SyntaxStyle::Char;
    case ksh::Theme::SpecialChar: return SyntaxStyle::SpecialChar;
    case ksh::Theme::String: return SyntaxStyle::String;
    case ksh::Theme::VerbatimString: return SyntaxStyle::VerbatimString;
    case ksh::Theme::SpecialString: return SyntaxStyle::SpecialString;
    case ksh::Theme::Import: return SyntaxStyle::Import;
    case ksh::Theme::DataType: return SyntaxStyle::DataType;
    case ksh::Theme::DecVal: return SyntaxStyle::DecVal;
    case ksh::Theme::BaseN: return SyntaxStyle::BaseN;
    case ksh::Theme::Float: return SyntaxStyle::Float;
    case ksh::Theme::Constant: return SyntaxStyle::Constant;
    case ksh::Theme::Comment: return SyntaxStyle::Comment;
    case ksh::Theme::Documentation: return SyntaxStyle::Documentation;
    case ksh::Theme::Annotation: return SyntaxStyle::Annotation;
    case ksh::Theme::CommentVar: return SyntaxStyle::CommentVar;
    case ksh::Theme::RegionMarker: return SyntaxStyle::RegionMarker;
    case ksh::Theme::Information: return SyntaxStyle::Information;
    case ksh::Theme::Warning: return SyntaxStyle::Warning;
    case ksh::Theme::Alert: return SyntaxStyle::Alert;
    case ksh::Theme::Error: return SyntaxStyle::Error;
    case ksh::Theme::Others: return SyntaxStyle::Others;
  }
  // clang-format on
  return SyntaxStyle::Normal;
}

// Marks the characters of each run the definition formats with the byte of
// its semantic style; the rest of the line stays plain.
class LineStyler : public ksh::AbstractHighlighter {
 public:
  void setTable(const uint8_t* table) { std::memcpy(table_, table, sizeof table_); }

  ksh::State styleLine(QStringView text, const ksh::State& state, uint8_t* styles) {
    styles_ = styles;
    length_ = static_cast<size_t>(text.size());
    std::memset(styles, table_[0], length_);
    return highlightLine(text, state);
  }

 protected:
  void applyFormat(int offset, int length, const ksh::Format& format) override {
    if (offset < 0 || length <= 0 || static_cast<size_t>(offset) >= length_) return;
    size_t count = std::min(static_cast<size_t>(length), length_ - static_cast<size_t>(offset));
    uint8_t style = table_[static_cast<uint8_t>(syntaxStyleOf(format.textStyle()))];
    std::memset(styles_ + offset, style, count);
  }

 private:
  uint8_t table_[kSyntaxStyleCount] = {};
  uint8_t* styles_ = nullptr;
  size_t length_ = 0;
};

// Qt's own warnings would land on FOLIAN's console: they are dropped.
void quietMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

struct Module {
  ksh::Repository repository;
  QVector<ksh::Definition> visible;  // the definitions a user may name, by name
  LineStyler styler;
  ksh::State state;
  bool started = false;  // a definition is set
};
std::unique_ptr<Module> module;

size_t copyName(const QString& name, char* out, size_t size) {
  const QByteArray bytes = name.toUtf8();
  const size_t length = static_cast<size_t>(bytes.size());
  if (length == 0 || length + 1 > size) return 0;
  std::memcpy(out, bytes.constData(), length + 1);
  return length;
}

size_t copyDefinition(const ksh::Definition& definition, char* out, size_t size) {
  return definition.isValid() ? copyName(definition.name(), out, size) : 0;
}

int start() {
  if (module) return 1;
  qInstallMessageHandler(quietMessages);
  module = std::make_unique<Module>();
  for (const ksh::Definition& d : module->repository.definitions()) {
    if (d.isValid() && !d.isHidden()) module->visible.push_back(d);
  }
  std::sort(module->visible.begin(), module->visible.end(),
            [](const ksh::Definition& a, const ksh::Definition& b) {
              return QString::compare(a.name(), b.name(), Qt::CaseInsensitive) < 0;
            });
  return module->visible.isEmpty() ? 0 : 1;
}

ksh::Definition definitionNamed(const QString& name) {
  if (!module || name.isEmpty()) return {};
  for (const ksh::Definition& d : module->visible) {
    if (QString::compare(d.name(), name, Qt::CaseInsensitive) == 0) return d;
  }
  return {};
}

size_t findByName(const char* name, char* out, size_t size) {
  if (!module) return 0;
  const QString text = QString::fromUtf8(name);
  ksh::Definition d = definitionNamed(text);
  // A file extension: the language of a file of that type ("py", "rs").
  if (!d.isValid() && !text.isEmpty() && !text.contains(QLatin1Char('/'))) {
    d = module->repository.definitionForFileName(QStringLiteral("file.") + text);
  }
  return copyDefinition(d, out, size);
}

size_t findByFileName(const char* fileName, char* out, size_t size) {
  if (!module) return 0;
  const QString name = QString::fromUtf8(fileName);
  ksh::Definition d = module->repository.definitionForFileName(name);
  // The library's patterns are written for the names of today; a name in
  // the capitals of DOS ("MAIN.CPP", "MAKEFILE") is tried in lower case.
  if (!d.isValid()) d = module->repository.definitionForFileName(name.toLower());
  return copyDefinition(d, out, size);
}

size_t languageCount() { return module ? static_cast<size_t>(module->visible.size()) : 0; }

size_t languageName(size_t index, char* out, size_t size) {
  if (index >= languageCount()) return 0;
  return copyName(module->visible[static_cast<int>(index)].name(), out, size);
}

size_t languageSection(size_t index, char* out, size_t size) {
  if (index >= languageCount()) return 0;
  return copyName(module->visible[static_cast<int>(index)].section(), out, size);
}

int begin(const char* name, const uint8_t* table) {
  if (!module) return 0;
  module->styler.setTable(table);
  module->state = ksh::State();
  // The repository's own lookup also finds hidden definitions by their
  // exact name, which the other lookups may return.
  ksh::Definition d = module->repository.definitionForName(QString::fromUtf8(name));
  if (!d.isValid()) d = definitionNamed(QString::fromUtf8(name));
  module->started = d.isValid();
  if (module->started) module->styler.setDefinition(d);
  return module->started ? 1 : 0;
}

void line(const char16_t* text, size_t length, uint8_t* styles) {
  if (!module || !module->started) {
    std::memset(styles, kStylePlain, length);
    return;
  }
  QStringView view(text, static_cast<qsizetype>(length));
  module->state = module->styler.styleLine(view, module->state, styles);
}

void release() { module.reset(); }

const HighlightModuleCalls kCalls = {
    kHighlightModuleVersion, start, findByName, findByFileName, languageCount, languageName,
    languageSection,         begin, line,       release,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const HighlightModuleCalls*
folianHighlightModule() {
  return &kCalls;
}
