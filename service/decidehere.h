#pragma once

// Deciding a held file in this process, for a folder no instance serves: the
// caller holds the folder's lock, so nothing else prints or claims there.
// Release prints the file now with its route's settings, as the preview's
// "Tlačiť" does; discard claims it as the queue's delete does. Each leaves
// its history record.

#include "service/decisionrequest.h"

class Printer;
class ServiceHost;

DecisionAnswer DecideHere(ServiceHost &host, Printer &printer, const HeldFile &file,
                          HeldDecision decision);
