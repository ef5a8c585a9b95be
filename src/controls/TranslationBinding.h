#pragma once
// Binding the translation-table controls of an analogue input to the link's
// translation accessors, as the auxiliary inputs screen does when it is created: the
// grid's point and count events, the name and unit edits' text events and the
// activate box's flag events. Each control also gets the link.

class TVykComPort;

namespace quillon::bound {

class TLogTranslationGridLogic;
class TLogEditLogic;
class TLogCheckBoxLogic;

void BindTranslationGrid(TLogTranslationGridLogic &Grid, TVykComPort &Port);
void BindTranslationName(TLogEditLogic &Edit, TVykComPort &Port);
void BindTranslationUOM(TLogEditLogic &Edit, TVykComPort &Port);
void BindTranslationActive(TLogCheckBoxLogic &Box, TVykComPort &Port);

} // namespace quillon::bound
