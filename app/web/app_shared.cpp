// The app's parts the desktop and the page share (start-up steps, the services' wiring, the
// browser services' rules), compiled into the page from here: the web build names the app's
// sources one by one and picks up only this folder's files by itself.
#include "app/fetch_answer.cpp"
#include "app/kept_files.cpp"
#include "app/services.cpp"
#include "app/startup.cpp"
