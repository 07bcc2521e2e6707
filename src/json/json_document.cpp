// the JSON document
