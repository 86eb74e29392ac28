int placeholder_entry;
