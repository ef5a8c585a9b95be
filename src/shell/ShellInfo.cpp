// The shell library gains its data module and windows as they are built.
namespace quillon::shell { const char *ApplicationTitle() { return "Quillon Tuning System"; } }
