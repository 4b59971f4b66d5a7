#pragma once
// Every form of the system, created once at start and reached through its
// global. Forms are created in createForms(), in the system's fixed order.
class TLoginForm;
class TmainForm;
class TsplashForm;
class TbqxxForm;
class TxtjsForm;
class TchangemmForm;
class TreloginForm;
class TxyxxqkreportForm;

extern TLoginForm* LoginForm;
extern TmainForm* mainForm;
extern TsplashForm* splashForm;
extern TbqxxForm* bqxxForm;
extern TxtjsForm* xtjsForm;
extern TchangemmForm* changemmForm;
extern TreloginForm* reloginForm;
extern TxyxxqkreportForm* xyxxqkreportForm;

// Creates every form, hidden, in order; the login window first.
void createForms();
void destroyForms();

// Hides and frees the splash window (after a successful login).
void closeSplash();
// Closes the connection and ends the event loop.
void endProgram();
