/*
 * Runs the grid's pop-up commands. A status listing first drops the sort, then has the grid show
 * the customers of one status; row navigation moves the cursor of the list the grid holds.
 */
#include "ListingCommands.h"

#include "CustomerGrid.h"
#include "CustomerList.h"

namespace corvane {

ListingCommands::ListingCommands(CustomerGrid& grid, QObject* parent)
    : QObject(parent), grid_(grid) {
    setObjectName(QStringLiteral("listingCommands"));
}

void ListingCommands::listFollowingUp() {
    grid_.resetSort();
    grid_.showListing(customerlist::kStatusFollowingUp, {}, QStringLiteral("跟进中"));
}

void ListingCommands::listNotClosed() {
    grid_.resetSort();
    grid_.showListing(customerlist::kStatusNotClosed, {}, QStringLiteral("未成交"));
}

void ListingCommands::listClosed() {
    grid_.resetSort();
    grid_.showListing(customerlist::kStatusClosed, {}, QStringLiteral("已成交"));
}

// The list is asked from the grid at each call, so no pointer to it is kept here.
void ListingCommands::goToFirstRow() { grid_.list()->first(); }

void ListingCommands::goToNextRow() { grid_.list()->next(); }

void ListingCommands::goToLastRow() { grid_.list()->last(); }

}  // namespace corvane
