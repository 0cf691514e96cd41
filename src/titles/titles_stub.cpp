// Stand-in of the titles: the title compiles to one empty line and a header
// to none, until the template compiler and renderer replace it.

#include "settings/settings.h"
#include "titles/titles.h"

CompiledTemplate compiledHeader;
CompiledTemplate compiledTitle;
const char* const monthNames[13] = {"",     "January", "February",  "March",   "April",
                                    "May",  "June",    "July",      "August",  "September",
                                    "October", "November", "December"};

uint8_t compileTemplate(TemplateKind which, bool, const char*, size_t) {
  return which == TemplateKind::Title ? 1 : 0;
}
void renderTemplate(TemplateKind) { scratchBuffer[0] = '\0'; }
void resetTemplates() {
  compiledHeader = CompiledTemplate();
  compiledTitle = CompiledTemplate();
}
