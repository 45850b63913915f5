#pragma once
// Where the SQL editor goes from a name: its definition, its documentation or its uses.

namespace orvek {

enum class EditorNavigation { goToDefinition, quickDocumentation, findUsages };

} // namespace orvek
