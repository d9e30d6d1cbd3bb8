#pragma once

namespace store {
class Tdm;
} // namespace store

// Shows the certificate of the current employee on the day of dt in the
// preview, from which the clerk prints it or saves it as PDF, or enters the
// issuer ("Организация…"), kept in the data folder's settings file.
void ShowSpravka(store::Tdm &dm, double dt);
