// kGreetings is a header's constant here.
#include "Greetings.h"

int greetingsSeen() { return kGreetings; }
