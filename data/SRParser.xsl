<?xml version="1.0" encoding="UTF-8"?>
<!--
  Tarvex report stylesheet: renders the XML written by the DICOM to XML converter as an HTML report.

  Every element of the input is named <dictionary name>_<8 hex digit tag> (or _<tag> when the
  dictionary does not know the tag); sequence items are <Item> children. Each attribute is looked
  up in two ways at once:
    (Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')])
  The first finds it by the name the bundled dictionary gives: one pointer comparison per child.
  The second finds it by the tag at the end of its name, so any dictionary, or none, gives the
  same report; it costs three XPath calls per child and runs only when $generic is true, that is
  unless the caller says element-names="bundled" (Tarvex does for the reports it converted with
  the bundled dictionary). With "bundled" the report takes about a third less work.
  libxslt keys indexed by parent and tag cost more to build than all the lookups of a large
  report, so keys are kept for dose event tables (built only when a report has events).
  Whole-document scans ("//") are avoided: every lookup looks at the children of one node.

  XSLT 1.0 without extension functions, so that a browser can apply it as well as libxslt.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:output method="html" encoding="UTF-8" indent="no" doctype-system="about:legacy-compat"/>
  <xsl:strip-space elements="*"/>


  <!-- Values of the irradiation events of dose reports. Events are the top-level items of the
       root container, so the event an item belongs to is its outermost Item ancestor.
       "ev":  event id # concept code # scheme  -> the items of that concept in that event
       "evc": event concept code # concept code # scheme -> the same items over all events of a
              kind, whose first one heads a table column -->
  <xsl:key name="ev" match="*[contains(concat(name(), '$'), '_0040A730$')]/Item"
           use="concat(generate-id(ancestor::Item[last()]), '#',
                *[contains(concat(name(), '$'), '_0040A043$')]/Item/*[contains(concat(name(), '$'), '_00080100$')], '#',
                *[contains(concat(name(), '$'), '_0040A043$')]/Item/*[contains(concat(name(), '$'), '_00080102$')])"/>
  <xsl:key name="evc" match="*[contains(concat(name(), '$'), '_0040A730$')]/Item"
           use="concat(ancestor::Item[last()]/*[contains(concat(name(), '$'), '_0040A043$')]/Item/*[contains(concat(name(), '$'), '_00080100$')], '#',
                *[contains(concat(name(), '$'), '_0040A043$')]/Item/*[contains(concat(name(), '$'), '_00080100$')], '#',
                *[contains(concat(name(), '$'), '_0040A043$')]/Item/*[contains(concat(name(), '$'), '_00080102$')])"/>

  <!-- "bundled": the element names are those the bundled tag dictionary gives, so the name
       alone finds an attribute; anything else: the tag at the end of the name decides -->
  <xsl:param name="element-names" select="''"/>
  <xsl:variable name="generic" select="$element-names != 'bundled'"/>

  <!-- A large report may be transformed in parts that the caller joins:
       "frame": the report around the root's own content items, with a comment that reads
         "report-items" where they go. In the frame document a root content item is whole when
         its relationship is HAS OBS CONTEXT or HAS CONCEPT MOD; of the others it holds only
         the relationship, value type and concept name. Sections made from the items of the
         whole report (the measurement table, the problems) get a comment "report-slot:NAME"
         where the parts' share goes, and sit between "report-section" and
         "report-section-end" comments when they show only if some part fills a slot. A report
         that cannot be cut so (its items make event tables, an image library goes last, it
         selects key objects, or it reads as prose at the root) comes out whole, without the
         "report-items" comment: the caller then transforms the whole document instead.
       "items": a run of root content items as the root container shows them, then, after a
         "report-slot:NAME" comment each, the run's share of every slot. The document holds the
         root's attributes that are not sequences and a Content Sequence with the run; the
         first of the run is the root's item number first-item.
       Anything else: the whole report. -->
  <xsl:param name="report-part" select="''"/>
  <xsl:param name="first-item" select="1"/>
  <!-- For the frame, when the caller knows: "yes" the report holds measurement groups, "no" it
       holds none; the table above the items then shows, or is left out, without waiting for
       the parts. Anything else: the table's section shows once some part fills it. -->
  <xsl:param name="has-measurement-groups" select="''"/>
  <!-- "yes": the caller serves pictures at tarvex-image:item/PATH addresses (see "pictures"
       below); anything else: the report shows no pictures -->
  <xsl:param name="images" select="''"/>
  <!-- "lazy": each picture gets its address once it is scrolled near (the page's script below),
       so the page counts as loaded without them (a report with thousands); a paper copy sets
       them all. Anything else: the pictures load with the page. -->
  <xsl:param name="picture-loading" select="''"/>

  <xsl:variable name="root" select="/*"/>
    <xsl:variable name="sopClass" select="normalize-space(($root/SOP_Class_UID_00080016 | $root[$generic]/*[contains(concat(name(), '$'), '_00080016$')]))"/>
  <xsl:variable name="isKos" select="$sopClass = '1.2.840.10008.5.1.4.1.1.88.59'"/>

  <!-- ================================================================ document -->
  <xsl:template match="/">
    <xsl:choose>
      <xsl:when test="$report-part = 'items'">
        <xsl:call-template name="container-items">
          <xsl:with-param name="kids" select="($root/Content_Sequence_0040A730 | $root[$generic]/*[contains(concat(name(), '$'), '_0040A730$')])/Item"/>
          <xsl:with-param name="path" select="'1'"/>
          <xsl:with-param name="depth" select="0"/>
        </xsl:call-template>
        <xsl:comment>report-slot:measurements</xsl:comment>
        <xsl:call-template name="measurement-rows"/>
        <xsl:call-template name="item-problems">
          <xsl:with-param name="items" select="$root/descendant::Item[contains(concat(name(..), '$'), '_0040A730$')]"/>
          <xsl:with-param name="slots" select="true()"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="report"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="report">
    <xsl:variable name="title">
      <xsl:call-template name="document-title"/>
    </xsl:variable>
    <html>
      <head>
        <meta charset="utf-8"/>
        <meta name="viewport" content="width=device-width, initial-scale=1"/>
        <xsl:call-template name="page-header-meta">
          <xsl:with-param name="title" select="$title"/>
        </xsl:call-template>
        <title>
          <xsl:value-of select="$title"/>
          <xsl:variable name="pn" select="($root/Patients_Name_00100010 | $root[$generic]/*[contains(concat(name(), '$'), '_00100010$')])"/>
          <xsl:if test="normalize-space($pn) != ''">
            <xsl:text> - </xsl:text>
            <xsl:call-template name="person-name">
              <xsl:with-param name="v" select="$pn"/>
              <xsl:with-param name="plain" select="true()"/>
            </xsl:call-template>
          </xsl:if>
        </title>
        <style type="text/css">
          <xsl:call-template name="css"/>
          <xsl:if test="$images = 'yes'"><xsl:call-template name="picture-css"/></xsl:if>
        </style>
        <xsl:if test="$images = 'yes' and $picture-loading = 'lazy'">
          <script><xsl:call-template name="picture-script"/></script>
        </xsl:if>
      </head>
      <body>
        <div class="report">
          <xsl:call-template name="document-header">
            <xsl:with-param name="title" select="$title"/>
          </xsl:call-template>
          <xsl:if test="$isKos">
            <xsl:call-template name="key-objects"/>
          </xsl:if>
          <xsl:if test="not($isKos)">
            <xsl:call-template name="measurement-table"/>
          </xsl:if>
          <xsl:variable name="vt" select="normalize-space(($root/Value_Type_0040A040 | $root[$generic]/*[contains(concat(name(), '$'), '_0040A040$')]))"/>
          <xsl:if test="$vt != '' or ($root/Content_Sequence_0040A730 | $root[$generic]/*[contains(concat(name(), '$'), '_0040A730$')])">
            <xsl:choose>
              <xsl:when test="$isKos">
                <details class="content-details">
                  <summary>Document content</summary>
                  <div class="content">
                    <xsl:apply-templates select="$root" mode="ci">
                      <xsl:with-param name="path" select="'1'"/>
                      <xsl:with-param name="depth" select="0"/>
                    </xsl:apply-templates>
                  </div>
                </details>
              </xsl:when>
              <xsl:otherwise>
                <div class="content">
                  <xsl:apply-templates select="$root" mode="ci">
                    <xsl:with-param name="path" select="'1'"/>
                    <xsl:with-param name="depth" select="0"/>
                  </xsl:apply-templates>
                </div>
              </xsl:otherwise>
            </xsl:choose>
          </xsl:if>
          <xsl:call-template name="problems"/>
          <xsl:call-template name="all-attributes"/>
          <div class="footer">
            <xsl:call-template name="sop-class-name">
              <xsl:with-param name="uid" select="$sopClass"/>
            </xsl:call-template>
            <xsl:variable name="inst" select="normalize-space(($root/SOP_Instance_UID_00080018 | $root[$generic]/*[contains(concat(name(), '$'), '_00080018$')]))"/>
            <xsl:if test="$inst != ''">
              <xsl:text> · </xsl:text>
              <span class="uid">
                <xsl:value-of select="$inst"/>
              </span>
            </xsl:if>
          </div>
        </div>
      </body>
    </html>
  </xsl:template>

  <xsl:template name="document-title">
    <xsl:variable name="cn" select="($root/Concept_Name_Code_Sequence_0040A043/Item[1] | $root[$generic]/*[contains(concat(name(), '$'), '_0040A043$')]/Item[1])"/>
    <xsl:variable name="meaning"
                  select="normalize-space(($cn/Code_Meaning_00080104 | $cn[$generic]/*[contains(concat(name(), '$'), '_00080104$')]))"/>
    <xsl:choose>
      <xsl:when test="$meaning != ''">
        <xsl:value-of select="$meaning"/>
      </xsl:when>
      <xsl:when test="$sopClass != ''">
        <xsl:call-template name="sop-class-name">
          <xsl:with-param name="uid" select="$sopClass"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise>DICOM Report</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- ================================================================ header -->
  <xsl:template name="document-header">
    <xsl:param name="title"/>
    <div class="doc-header">
      <h1>
        <xsl:value-of select="$title"/>
      </h1>
      <div class="doc-kind">
        <xsl:call-template name="sop-class-name">
          <xsl:with-param name="uid" select="$sopClass"/>
        </xsl:call-template>
      </div>
      <xsl:call-template name="status-line"/>
      <div class="facts">
        <xsl:if test="$root/*[substring(name(), string-length(name()) - 7) = '00100010' or substring(name(), string-length(name()) - 7) = '00100020' or substring(name(), string-length(name()) - 7) = '00100030' or substring(name(), string-length(name()) - 7) = '00100040' or substring(name(), string-length(name()) - 7) = '00101010'][normalize-space(.) != '']">
          <div class="fact-group">
            <h3>Patient</h3>
            <dl>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Name'"/>
                <xsl:with-param name="tag" select="'00100010'"/>
                <xsl:with-param name="kind" select="'PN'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Patient ID'"/>
                <xsl:with-param name="tag" select="'00100020'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Birth date'"/>
                <xsl:with-param name="tag" select="'00100030'"/>
                <xsl:with-param name="kind" select="'DA'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Sex'"/>
                <xsl:with-param name="tag" select="'00100040'"/>
                <xsl:with-param name="kind" select="'SEX'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Age'"/>
                <xsl:with-param name="tag" select="'00101010'"/>
                <xsl:with-param name="kind" select="'AS'"/>
              </xsl:call-template>
            </dl>
          </div>
        </xsl:if>
        <xsl:if test="$root/*[substring(name(), string-length(name()) - 7) = '00081030' or substring(name(), string-length(name()) - 7) = '00080020' or substring(name(), string-length(name()) - 7) = '00080030' or substring(name(), string-length(name()) - 7) = '00080050' or substring(name(), string-length(name()) - 7) = '00200010' or substring(name(), string-length(name()) - 7) = '00080090'][normalize-space(.) != '']">
          <div class="fact-group">
            <h3>Study</h3>
            <dl>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Description'"/>
                <xsl:with-param name="tag" select="'00081030'"/>
              </xsl:call-template>
              <xsl:call-template name="fact-date-time">
                <xsl:with-param name="label" select="'Date'"/>
                <xsl:with-param name="date" select="'00080020'"/>
                <xsl:with-param name="time" select="'00080030'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Accession no.'"/>
                <xsl:with-param name="tag" select="'00080050'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Study ID'"/>
                <xsl:with-param name="tag" select="'00200010'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Referring physician'"/>
                <xsl:with-param name="tag" select="'00080090'"/>
                <xsl:with-param name="kind" select="'PN'"/>
              </xsl:call-template>
            </dl>
          </div>
        </xsl:if>
        <xsl:if test="$root/*[substring(name(), string-length(name()) - 7) = '00080060' or substring(name(), string-length(name()) - 7) = '0008103E' or substring(name(), string-length(name()) - 7) = '00200011' or substring(name(), string-length(name()) - 7) = '00080070' or substring(name(), string-length(name()) - 7) = '00081090' or substring(name(), string-length(name()) - 7) = '00080080' or substring(name(), string-length(name()) - 7) = '00081010'][normalize-space(.) != '']">
          <div class="fact-group">
            <h3>Series and equipment</h3>
            <dl>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Modality'"/>
                <xsl:with-param name="tag" select="'00080060'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Series'"/>
                <xsl:with-param name="tag" select="'0008103E'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Series no.'"/>
                <xsl:with-param name="tag" select="'00200011'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Manufacturer'"/>
                <xsl:with-param name="tag" select="'00080070'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Model'"/>
                <xsl:with-param name="tag" select="'00081090'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Institution'"/>
                <xsl:with-param name="tag" select="'00080080'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Station'"/>
                <xsl:with-param name="tag" select="'00081010'"/>
              </xsl:call-template>
            </dl>
          </div>
        </xsl:if>
        <xsl:if test="$root/*[substring(name(), string-length(name()) - 7) = '00080023' or substring(name(), string-length(name()) - 7) = '00080033' or substring(name(), string-length(name()) - 7) = '0040A491' or substring(name(), string-length(name()) - 7) = '0040A492' or substring(name(), string-length(name()) - 7) = '0040A493' or substring(name(), string-length(name()) - 7) = '0040A496' or substring(name(), string-length(name()) - 7) = '0040A504'][normalize-space(.) != '']">
          <div class="fact-group">
            <h3>Document</h3>
            <dl>
              <xsl:call-template name="fact-date-time">
                <xsl:with-param name="label" select="'Content date'"/>
                <xsl:with-param name="date" select="'00080023'"/>
                <xsl:with-param name="time" select="'00080033'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Completion'"/>
                <xsl:with-param name="tag" select="'0040A491'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Completion note'"/>
                <xsl:with-param name="tag" select="'0040A492'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Verification'"/>
                <xsl:with-param name="tag" select="'0040A493'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Preliminary'"/>
                <xsl:with-param name="tag" select="'0040A496'"/>
              </xsl:call-template>
              <xsl:variable name="tmpl"
                            select="($root/Content_Template_Sequence_0040A504/Item[1]/Template_Identifier_0040DB00 | $root[$generic]/*[contains(concat(name(), '$'), '_0040A504$')]/Item[1]/*[contains(concat(name(), '$'), '_0040DB00$')])"/>
              <xsl:if test="normalize-space($tmpl) != ''">
                <dt>Template</dt>
                <dd>TID <xsl:value-of select="normalize-space($tmpl)"/></dd>
              </xsl:if>
            </dl>
          </div>
        </xsl:if>
      </div>
      <xsl:call-template name="verifiers"/>
      <xsl:call-template name="observer-context"/>
      <xsl:call-template name="related-documents"/>
    </div>
  </xsl:template>

  <xsl:template name="status-line">
    <xsl:variable name="completion" select="normalize-space(($root/Completion_Flag_0040A491 | $root[$generic]/*[contains(concat(name(), '$'), '_0040A491$')]))"/>
    <xsl:variable name="verification" select="normalize-space(($root/Verification_Flag_0040A493 | $root[$generic]/*[contains(concat(name(), '$'), '_0040A493$')]))"/>
    <xsl:variable name="preliminary" select="normalize-space(($root/Preliminary_Flag_0040A496 | $root[$generic]/*[contains(concat(name(), '$'), '_0040A496$')]))"/>
    <xsl:if test="$completion != '' or $verification != '' or $preliminary != ''">
      <div class="status">
        <xsl:if test="$completion != ''">
          <span class="badge badge-{translate($completion, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')}">
            <xsl:value-of select="$completion"/>
          </span>
        </xsl:if>
        <xsl:if test="$verification != ''">
          <span class="badge badge-{translate($verification, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')}">
            <xsl:value-of select="$verification"/>
          </span>
        </xsl:if>
        <xsl:if test="$preliminary != ''">
          <span class="badge badge-{translate($preliminary, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')}">
            <xsl:value-of select="$preliminary"/>
          </span>
        </xsl:if>
      </div>
    </xsl:if>
  </xsl:template>

  <xsl:template name="fact">
    <xsl:param name="label"/>
    <xsl:param name="tag"/>
    <xsl:param name="kind" select="''"/>
    <xsl:variable name="v" select="$root/*[contains(concat(name(), '$'), concat('_', $tag, '$'))]"/>
    <xsl:if test="normalize-space($v) != ''">
      <dt>
        <xsl:value-of select="$label"/>
      </dt>
      <dd>
        <xsl:call-template name="format-value">
          <xsl:with-param name="v" select="string($v)"/>
          <xsl:with-param name="kind" select="$kind"/>
        </xsl:call-template>
      </dd>
    </xsl:if>
  </xsl:template>

  <xsl:template name="fact-date-time">
    <xsl:param name="label"/>
    <xsl:param name="date"/>
    <xsl:param name="time"/>
    <xsl:variable name="d" select="normalize-space($root/*[substring(name(), string-length(name()) - 7) = $date])"/>
    <xsl:variable name="t" select="normalize-space($root/*[substring(name(), string-length(name()) - 7) = $time])"/>
    <xsl:if test="$d != '' or $t != ''">
      <dt>
        <xsl:value-of select="$label"/>
      </dt>
      <dd>
        <xsl:call-template name="format-date">
          <xsl:with-param name="v" select="$d"/>
        </xsl:call-template>
        <xsl:if test="$d != '' and $t != ''">
          <xsl:text> </xsl:text>
        </xsl:if>
        <xsl:call-template name="format-time">
          <xsl:with-param name="v" select="substring-before(concat($t, '.'), '.')"/>
        </xsl:call-template>
      </dd>
    </xsl:if>
  </xsl:template>

  <xsl:template name="verifiers">
    <xsl:variable name="seq" select="($root/Verifying_Observer_Sequence_0040A073 | $root[$generic]/*[contains(concat(name(), '$'), '_0040A073$')])"/>
    <xsl:if test="$seq/Item">
      <div class="verifiers">
        <h3>Verified by</h3>
        <ul>
          <xsl:for-each select="$seq/Item">
            <xsl:variable name="id" select="."/>
            <li>
              <span class="person">
                <xsl:call-template name="person-name">
                  <xsl:with-param name="v" select="($id/Verifying_Observer_Name_0040A075 | $id[$generic]/*[contains(concat(name(), '$'), '_0040A075$')])"/>
                </xsl:call-template>
              </span>
              <xsl:variable name="org" select="normalize-space(($id/Verifying_Organization_0040A027 | $id[$generic]/*[contains(concat(name(), '$'), '_0040A027$')]))"/>
              <xsl:if test="$org != ''">
                <xsl:text>, </xsl:text>
                <xsl:value-of select="$org"/>
              </xsl:if>
              <xsl:variable name="when" select="normalize-space(($id/Verification_DateTime_0040A030 | $id[$generic]/*[contains(concat(name(), '$'), '_0040A030$')]))"/>
              <xsl:if test="$when != ''">
                <span class="muted">
                  <xsl:text> on </xsl:text>
                  <xsl:call-template name="format-datetime">
                    <xsl:with-param name="v" select="$when"/>
                  </xsl:call-template>
                </span>
              </xsl:if>
            </li>
          </xsl:for-each>
        </ul>
      </div>
    </xsl:if>
  </xsl:template>

  <!-- The root container's observation context (observer, subject, procedure) shown in the header. -->
  <xsl:template name="observer-context">
    <xsl:variable name="items" select="($root/Content_Sequence_0040A730/Item | $root[$generic]/*[contains(concat(name(), '$'), '_0040A730$')]/Item)[normalize-space((Relationship_Type_0040A010 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A010$')])) = 'HAS OBS CONTEXT']"/>
    <xsl:if test="$items">
      <div class="obs-context">
        <h3>Observation context</h3>
        <dl>
          <xsl:for-each select="$items">
            <xsl:variable name="path" select="concat('1.', count(preceding-sibling::Item) + 1)"/>
            <dt id="item-{$path}">
              <xsl:call-template name="concept-name"/>
            </dt>
            <dd>
              <xsl:call-template name="item-value">
                <xsl:with-param name="vt" select="normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')]))"/>
              </xsl:call-template>
              <xsl:call-template name="attached">
                <xsl:with-param name="kids" select="(Content_Sequence_0040A730/Item | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A730$')]/Item)"/>
                <xsl:with-param name="path" select="$path"/>
                <xsl:with-param name="depth" select="1"/>
              </xsl:call-template>
            </dd>
          </xsl:for-each>
        </dl>
      </div>
    </xsl:if>
  </xsl:template>

  <!-- ================================================================ content items -->
  <!-- One content item ($n = an Item of a Content Sequence, or the root element). -->
  <xsl:template match="*" mode="ci">
    <xsl:param name="path"/>
    <xsl:param name="depth"/>
    <!-- the relationship, when the parent has not looked it up already -->
    <xsl:param name="rel" select="normalize-space((Relationship_Type_0040A010 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A010$')]))"/>
    <xsl:variable name="id" select="."/>
    <xsl:variable name="vt" select="normalize-space(($id/Value_Type_0040A040 | $id[$generic]/*[contains(concat(name(), '$'), '_0040A040$')]))"/>
    <xsl:choose>
      <xsl:when test="$vt = '' and normalize-space(($id/Referenced_Content_Item_Identifier_0040DB73 | $id[$generic]/*[contains(concat(name(), '$'), '_0040DB73$')])) != ''">
        <xsl:variable name="refid" select="($id/Referenced_Content_Item_Identifier_0040DB73 | $id[$generic]/*[contains(concat(name(), '$'), '_0040DB73$')])"/>
        <div class="item byref" id="item-{$path}">
          <xsl:call-template name="item-number">
            <xsl:with-param name="path" select="$path"/>
          </xsl:call-template>
          <xsl:call-template name="relationship">
            <xsl:with-param name="rel" select="$rel"/>
          </xsl:call-template>
          <xsl:variable name="target" select="translate(normalize-space($refid), '|\ ', '..')"/>
          <a class="ref" href="#item-{$target}">
            <xsl:variable name="tn">
              <xsl:call-template name="item-at-path">
                <xsl:with-param name="n" select="$root"/>
                <xsl:with-param name="skipped" select="$first-item - 1"/>
                <xsl:with-param name="rest" select="substring-after(concat($target, '.'), '.')"/>
              </xsl:call-template>
            </xsl:variable>
            <xsl:text>&#8594; </xsl:text>
            <xsl:if test="$tn != ''">
              <xsl:value-of select="concat($tn, ' ')"/>
            </xsl:if>
            <xsl:value-of select="concat('(item ', $target, ')')"/>
          </a>
        </div>
      </xsl:when>
      <xsl:when test="$vt = 'CONTAINER'">
        <xsl:call-template name="container">
          <xsl:with-param name="path" select="$path"/>
          <xsl:with-param name="depth" select="$depth"/>
          <xsl:with-param name="rel" select="$rel"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise>
        <div class="item vt-{$vt}" id="item-{$path}">
          <xsl:call-template name="item-number">
            <xsl:with-param name="path" select="$path"/>
          </xsl:call-template>
          <xsl:call-template name="relationship">
            <xsl:with-param name="rel" select="$rel"/>
          </xsl:call-template>
          <xsl:variable name="cn" select="(Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item[1]"/>
          <xsl:variable name="cm" select="normalize-space(($cn/Code_Meaning_00080104 | $cn[$generic]/*[contains(concat(name(), '$'), '_00080104$')]))"/>
          <xsl:variable name="cname" select="concat($cm, substring(normalize-space(($cn/Code_Value_00080100 | $cn[$generic]/*[contains(concat(name(), '$'), '_00080100$')])), 1 div ($cm = '')))"/>
          <xsl:if test="$cname != ''">
            <span class="name">
              <xsl:value-of select="$cname"/>
            </span>
            <xsl:text>: </xsl:text>
          </xsl:if>
          <xsl:call-template name="item-value"><xsl:with-param name="n" select="."/>
            <xsl:with-param name="vt" select="$vt"/>
          </xsl:call-template>
          <xsl:call-template name="observation-time">
            <xsl:with-param name="n" select="."/>
          </xsl:call-template>
          <xsl:call-template name="item-pictures">
            <xsl:with-param name="path" select="$path"/>
            <xsl:with-param name="vt" select="$vt"/>
            <xsl:with-param name="rel" select="$rel"/>
          </xsl:call-template>
          <xsl:variable name="kids" select="(Content_Sequence_0040A730 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A730$')])/Item"/>
          <xsl:if test="$kids">
            <xsl:call-template name="attached">
              <xsl:with-param name="kids" select="$kids"/>
              <xsl:with-param name="path" select="$path"/>
              <xsl:with-param name="depth" select="$depth"/>
            </xsl:call-template>
          </xsl:if>
        </div>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The concept name of the item at a position path below the root ("2.3" = 3rd child of the
       2nd child), for the text of by-reference links. -->
  <xsl:template name="item-at-path">
    <xsl:param name="n"/>
    <xsl:param name="rest"/>
    <!-- items of $n before the document's first (a run of a report in parts) -->
    <xsl:param name="skipped" select="0"/>
    <xsl:choose>
      <xsl:when test="not($n)"/>
      <xsl:when test="$rest = ''">
        <xsl:for-each select="$n">
          <xsl:call-template name="concept-name"><xsl:with-param name="n" select="."/></xsl:call-template>
        </xsl:for-each>
      </xsl:when>
      <xsl:otherwise>
        <xsl:variable name="head" select="substring-before(concat($rest, '.'), '.')"/>
        <xsl:call-template name="item-at-path">
          <xsl:with-param name="n" select="($n/Content_Sequence_0040A730 | $n[$generic]/*[contains(concat(name(), '$'), '_0040A730$')])/Item[number($head) - $skipped]"/>
          <xsl:with-param name="rest" select="substring-after($rest, '.')"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="relationship">
    <xsl:param name="rel"/>
    <xsl:if test="$rel != '' and $rel != 'CONTAINS'">
      <span class="rel">
        <xsl:value-of select="translate($rel, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')"/>
      </span>
    </xsl:if>
  </xsl:template>

  <!-- Children of a non-container item: concept modifiers inline beside it, everything else
       (and whatever the modifiers have below them) nested below. -->
  <xsl:template name="attached">
    <xsl:param name="kids"/>
    <xsl:param name="path"/>
    <xsl:param name="depth"/>
    <xsl:if test="$kids">
      <xsl:variable name="mods" select="$kids[normalize-space((Relationship_Type_0040A010 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A010$')])) = 'HAS CONCEPT MOD']"/>
      <xsl:for-each select="$mods">
        <xsl:call-template name="modifier">
          <xsl:with-param name="path" select="concat($path, '.', count(preceding-sibling::Item) + 1)"/>
        </xsl:call-template>
      </xsl:for-each>
      <xsl:if test="count($mods) != count($kids) or ($mods/Content_Sequence_0040A730 | $mods[$generic]/*[contains(concat(name(), '$'), '_0040A730$')])/Item">
        <div class="children{substring(' flat', 1, 5 * ($depth &gt; 8))}">
          <xsl:call-template name="modifier-children">
            <xsl:with-param name="mods" select="$mods"/>
            <xsl:with-param name="path" select="$path"/>
            <xsl:with-param name="depth" select="$depth"/>
          </xsl:call-template>
          <xsl:for-each select="$kids">
            <xsl:variable name="krel" select="normalize-space((Relationship_Type_0040A010 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A010$')]))"/>
            <xsl:if test="$krel != 'HAS CONCEPT MOD'">
              <xsl:apply-templates select="." mode="ci">
                <xsl:with-param name="path" select="concat($path, '.', position())"/>
                <xsl:with-param name="depth" select="$depth + 1"/>
                <xsl:with-param name="rel" select="$krel"/>
              </xsl:apply-templates>
            </xsl:if>
          </xsl:for-each>
        </div>
      </xsl:if>
    </xsl:if>
  </xsl:template>

  <!-- A concept modifier shown beside what it modifies: "(name: value)". -->
  <xsl:template name="modifier">
    <xsl:param name="path"/>
    <xsl:variable name="vt" select="normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')]))"/>
    <span class="modifier" id="item-{$path}">
      <span class="name">
        <xsl:call-template name="concept-name"><xsl:with-param name="n" select="."/></xsl:call-template>
      </span>
      <xsl:text>: </xsl:text>
      <xsl:call-template name="item-value"><xsl:with-param name="n" select="."/>
        <xsl:with-param name="vt" select="$vt"/>
      </xsl:call-template>
    </span>
  </xsl:template>

  <!-- What lies below concept modifiers: items in their own right, each with its relationship. -->
  <xsl:template name="modifier-children">
    <xsl:param name="mods"/>
    <xsl:param name="path"/>
    <xsl:param name="depth"/>
    <xsl:for-each select="$mods">
      <xsl:variable name="mpath" select="concat($path, '.', count(preceding-sibling::Item) + 1)"/>
      <xsl:for-each select="(Content_Sequence_0040A730 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A730$')])/Item">
        <xsl:apply-templates select="." mode="ci">
          <xsl:with-param name="path" select="concat($mpath, '.', position())"/>
          <xsl:with-param name="depth" select="$depth + 1"/>
        </xsl:apply-templates>
      </xsl:for-each>
    </xsl:for-each>
  </xsl:template>

  <xsl:template name="container">
    <xsl:param name="path"/>
    <xsl:param name="depth"/>
    <xsl:param name="rel"/>
    <xsl:variable name="id" select="."/>
    <xsl:variable name="continuous" select="normalize-space(($id/Continuity_Of_Content_0040A050 | $id[$generic]/*[contains(concat(name(), '$'), '_0040A050$')])) = 'CONTINUOUS'"/>
    <xsl:variable name="kids" select="($id/Content_Sequence_0040A730 | $id[$generic]/*[contains(concat(name(), '$'), '_0040A730$')])/Item"/>
    <xsl:variable name="level" select="($depth + 2) * ($depth &lt;= 4) + 6 * ($depth &gt; 4)"/>
    <div class="container{substring(' flat', 1, 5 * ($depth &gt; 8))}" id="item-{$path}">
      <xsl:if test="$depth &gt; 0">
        <xsl:element name="h{$level}">
          <xsl:call-template name="item-number">
            <xsl:with-param name="path" select="$path"/>
          </xsl:call-template>
          <xsl:call-template name="relationship">
            <xsl:with-param name="rel" select="$rel"/>
          </xsl:call-template>
          <xsl:call-template name="concept-name"><xsl:with-param name="n" select="."/></xsl:call-template>
          <xsl:call-template name="observation-time">
            <xsl:with-param name="n" select="."/>
          </xsl:call-template>
        </xsl:element>
      </xsl:if>
      <!-- modifiers and properties of the container itself -->
      <xsl:variable name="mods" select="$kids[normalize-space((Relationship_Type_0040A010 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A010$')])) = 'HAS CONCEPT MOD']"/>
      <xsl:if test="$mods">
        <div class="modifiers">
          <xsl:for-each select="$mods">
            <xsl:call-template name="modifier">
              <xsl:with-param name="path" select="concat($path, '.', count(preceding-sibling::Item) + 1)"/>
            </xsl:call-template>
          </xsl:for-each>
        </div>
        <xsl:call-template name="modifier-children">
          <xsl:with-param name="mods" select="$mods"/>
          <xsl:with-param name="path" select="$path"/>
          <xsl:with-param name="depth" select="$depth"/>
        </xsl:call-template>
      </xsl:if>
      <!-- a CONTINUOUS container reads as prose when it is mostly text; one that only lists
           measurements or codes stays a list, each value with its name -->
      <xsl:variable name="prose" select="$continuous and 2 * count($kids[normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')])) = 'TEXT']) &gt;= count($kids[normalize-space((Relationship_Type_0040A010 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A010$')])) != 'HAS CONCEPT MOD'])"/>
      <xsl:choose>
        <xsl:when test="$prose">
          <xsl:call-template name="narrative">
            <xsl:with-param name="kids" select="$kids[normalize-space((Relationship_Type_0040A010 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A010$')])) != 'HAS CONCEPT MOD' and not($depth = 0 and normalize-space((Relationship_Type_0040A010 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A010$')])) = 'HAS OBS CONTEXT')]"/>
            <xsl:with-param name="path" select="$path"/>
            <xsl:with-param name="depth" select="$depth"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:otherwise>
          <xsl:variable name="events" select="$kids[$depth = 0][(((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item[1])/Code_Value_00080100 | ((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item[1])[$generic]/*[contains(concat(name(), '$'), '_00080100$')]) = '113819' or (((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item[1])/Code_Value_00080100 | ((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item[1])[$generic]/*[contains(concat(name(), '$'), '_00080100$')]) = '113706']"/>
          <!-- the image library of a measurement report goes last, folded -->
          <xsl:variable name="libraries" select="$kids[$depth = 0][(((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item[1])/Code_Value_00080100 | ((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item[1])[$generic]/*[contains(concat(name(), '$'), '_00080100$')]) = '111028']"/>
          <xsl:choose>
            <xsl:when test="$depth = 0 and $report-part = 'frame' and not($events) and not($libraries) and not($isKos)">
              <xsl:comment>report-items</xsl:comment>
            </xsl:when>
            <xsl:otherwise>
              <xsl:call-template name="container-items">
                <xsl:with-param name="kids" select="$kids"/>
                <xsl:with-param name="path" select="$path"/>
                <xsl:with-param name="depth" select="$depth"/>
                <xsl:with-param name="events" select="$events"/>
                <xsl:with-param name="libraries" select="$libraries"/>
              </xsl:call-template>
            </xsl:otherwise>
          </xsl:choose>
          <xsl:for-each select="$libraries">
            <details class="library">
              <summary>
                <xsl:call-template name="concept-name"><xsl:with-param name="n" select="."/></xsl:call-template>
                <xsl:value-of select="concat(' (', count((Content_Sequence_0040A730 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A730$')])/Item), ')')"/>
              </summary>
              <xsl:apply-templates select="." mode="ci">
                <xsl:with-param name="path" select="concat($path, '.', count(preceding-sibling::Item) + 1)"/>
                <xsl:with-param name="depth" select="$depth + 1"/>
              </xsl:apply-templates>
            </details>
          </xsl:for-each>
        </xsl:otherwise>
      </xsl:choose>
    </div>
  </xsl:template>

  <!-- The items of a container in their order, as the container shows them (for the root:
       those of a run when the report is made in parts). -->
  <xsl:template name="container-items">
    <xsl:param name="kids"/>
    <xsl:param name="path"/>
    <xsl:param name="depth"/>
    <xsl:param name="events" select="/.."/>
    <xsl:param name="libraries" select="/.."/>
    <xsl:for-each select="$kids">
      <xsl:variable name="krel" select="normalize-space((Relationship_Type_0040A010 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A010$')]))"/>
      <xsl:variable name="kpath" select="concat($path, '.', position() + ($depth = 0) * ($first-item - 1))"/>
      <xsl:choose>
        <xsl:when test="$krel = 'HAS CONCEPT MOD'"/>
        <xsl:when test="$depth = 0 and $krel = 'HAS OBS CONTEXT'"/>
        <xsl:when test="$libraries and count(. | $libraries) = count($libraries)"/>
        <xsl:when test="$events and $depth = 0 and count(. | $events) = count($events)">
          <xsl:if test="generate-id() = generate-id($events[1])">
            <xsl:call-template name="event-tables">
              <xsl:with-param name="events" select="$events"/>
              <xsl:with-param name="path" select="$path"/>
              <xsl:with-param name="depth" select="$depth"/>
            </xsl:call-template>
          </xsl:if>
        </xsl:when>
        <xsl:otherwise>
          <xsl:apply-templates select="." mode="ci">
            <xsl:with-param name="path" select="$kpath"/>
            <xsl:with-param name="depth" select="$depth + 1"/>
            <xsl:with-param name="rel" select="$krel"/>
          </xsl:apply-templates>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:for-each>
  </xsl:template>

  <!-- The children of a CONTINUOUS container read as one passage of prose: text as it stands,
       codes by their meaning, numbers with their units, names and dates readable, each run
       carrying its concept name as a tooltip. Items with children of their own, and nested
       containers, stay blocks. The items one by one, with their names, are folded below (on
       screen only: on paper the passage says it all). -->
  <xsl:template name="narrative">
    <xsl:param name="kids"/>
    <xsl:param name="path"/>
    <xsl:param name="depth"/>
    <div class="prose">
      <xsl:for-each select="$kids">
        <xsl:variable name="vt" select="normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')]))"/>
        <xsl:variable name="kpath" select="concat($path, '.', count(preceding-sibling::Item) + 1)"/>
        <xsl:choose>
          <xsl:when test="$vt = 'CONTAINER' or $vt = '' or (Content_Sequence_0040A730 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A730$')])/Item">
            <xsl:apply-templates select="." mode="ci">
              <xsl:with-param name="path" select="$kpath"/>
              <xsl:with-param name="depth" select="$depth + 1"/>
            </xsl:apply-templates>
          </xsl:when>
          <xsl:otherwise>
            <xsl:variable name="name">
              <xsl:call-template name="concept-name"><xsl:with-param name="n" select="."/></xsl:call-template>
            </xsl:variable>
            <span class="run vt-{$vt}" id="item-{$kpath}" title="{$name}">
              <xsl:choose>
                <xsl:when test="$vt = 'TEXT'">
                  <xsl:value-of select="(Text_Value_0040A160 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A160$')])"/>
                </xsl:when>
                <xsl:when test="$vt = 'CODE'">
                  <xsl:for-each select="(Concept_Code_Sequence_0040A168 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A168$')])/Item">
                    <xsl:call-template name="code"><xsl:with-param name="item" select="."/>
                      <xsl:with-param name="show-code" select="false()"/>
                    </xsl:call-template>
                  </xsl:for-each>
                </xsl:when>
                <xsl:otherwise>
                  <xsl:call-template name="item-value"><xsl:with-param name="n" select="."/>
                    <xsl:with-param name="vt" select="$vt"/>
                  </xsl:call-template>
                </xsl:otherwise>
              </xsl:choose>
            </span>
            <xsl:text> </xsl:text>
          </xsl:otherwise>
        </xsl:choose>
      </xsl:for-each>
    </div>
    <details class="prose-items">
      <summary>Items of this passage</summary>
      <xsl:for-each select="$kids">
        <div class="item">
          <span class="name">
            <xsl:call-template name="concept-name"><xsl:with-param name="n" select="."/></xsl:call-template>
          </span>
          <xsl:text>: </xsl:text>
          <xsl:call-template name="item-value"><xsl:with-param name="n" select="."/>
            <xsl:with-param name="vt" select="normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')]))"/>
          </xsl:call-template>
        </div>
      </xsl:for-each>
    </details>
  </xsl:template>

  <!-- ================================================================ values -->
  <xsl:template name="concept-name">
    <xsl:variable name="cn" select="(Concept_Name_Code_Sequence_0040A043/Item[1] | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')]/Item[1])"/>
    <xsl:variable name="meaning" select="normalize-space(($cn/Code_Meaning_00080104 | $cn[$generic]/*[contains(concat(name(), '$'), '_00080104$')]))"/>
    <xsl:choose>
      <xsl:when test="$meaning != ''">
        <xsl:value-of select="$meaning"/>
      </xsl:when>
      <xsl:when test="$cn">
        <xsl:value-of select="normalize-space(($cn/Code_Value_00080100 | $cn[$generic]/*[contains(concat(name(), '$'), '_00080100$')]))"/>
      </xsl:when>
    </xsl:choose>
  </xsl:template>

  <!-- A coded entry: meaning (value, scheme). -->
  <xsl:template name="code">
    <xsl:param name="show-code" select="true()"/>
    <xsl:variable name="meaning" select="normalize-space((Code_Meaning_00080104 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00080104$')]))"/>
    <xsl:variable name="value" select="concat(normalize-space((Code_Value_00080100 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00080100$')])), normalize-space((Long_Code_Value_00080119 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00080119$')])), normalize-space((URN_Code_Value_00080120 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00080120$')])))"/>
    <xsl:variable name="scheme" select="normalize-space((Coding_Scheme_Designator_00080102 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00080102$')]))"/>
    <span class="code-meaning">
      <xsl:choose>
        <xsl:when test="$meaning != ''"><xsl:value-of select="$meaning"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="$value"/></xsl:otherwise>
      </xsl:choose>
    </span>
    <xsl:if test="$show-code and ($value != '' or $scheme != '')">
      <span class="code">
        <xsl:text> (</xsl:text>
        <xsl:value-of select="$value"/>
        <xsl:text>, </xsl:text>
        <xsl:value-of select="$scheme"/>
        <xsl:variable name="ver" select="normalize-space((Coding_Scheme_Version_00080103 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00080103$')]))"/>
        <xsl:if test="$ver != ''">
          <xsl:text> [</xsl:text>
          <xsl:value-of select="$ver"/>
          <xsl:text>]</xsl:text>
        </xsl:if>
        <xsl:text>)</xsl:text>
      </span>
    </xsl:if>
  </xsl:template>

  <xsl:template name="item-value">
    <xsl:param name="vt"/>
    <span class="value">
      <xsl:choose>
        <xsl:when test="$vt = 'TEXT'">
          <span class="text">
            <xsl:value-of select="(Text_Value_0040A160 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A160$')])"/>
          </span>
        </xsl:when>
        <xsl:when test="$vt = 'CODE'">
          <xsl:for-each select="(Concept_Code_Sequence_0040A168/Item | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A168$')]/Item)">
            <xsl:call-template name="code"/>
          </xsl:for-each>
        </xsl:when>
        <xsl:when test="$vt = 'NUM'">
          <xsl:call-template name="num-value"/>
        </xsl:when>
        <xsl:when test="$vt = 'DATE'">
          <xsl:call-template name="format-date">
            <xsl:with-param name="v" select="normalize-space((Date_0040A121 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A121$')]))"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:when test="$vt = 'TIME'">
          <xsl:call-template name="format-time">
            <xsl:with-param name="v" select="normalize-space((Time_0040A122 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A122$')]))"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:when test="$vt = 'DATETIME'">
          <xsl:call-template name="format-datetime">
            <xsl:with-param name="v" select="normalize-space((DateTime_0040A120 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A120$')]))"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:when test="$vt = 'PNAME'">
          <xsl:call-template name="person-name">
            <xsl:with-param name="v" select="(Person_Name_0040A123 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A123$')])"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:when test="$vt = 'UIDREF'">
          <span class="uid">
            <xsl:value-of select="normalize-space((UID_0040A124 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A124$')]))"/>
          </span>
        </xsl:when>
        <xsl:when test="$vt = 'IMAGE' or $vt = 'COMPOSITE' or $vt = 'WAVEFORM'">
          <xsl:for-each select="(Referenced_SOP_Sequence_00081199/Item | self::node()[$generic]/*[contains(concat(name(), '$'), '_00081199$')]/Item)">
            <xsl:call-template name="reference"/>
          </xsl:for-each>
        </xsl:when>
        <xsl:when test="$vt = 'SCOORD' or $vt = 'SCOORD3D'">
          <xsl:call-template name="scoord">
            <xsl:with-param name="id" select="."/>
            <xsl:with-param name="dims" select="2 + ($vt = 'SCOORD3D')"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:when test="$vt = 'TCOORD'">
          <xsl:call-template name="tcoord">
            <xsl:with-param name="id" select="."/>
          </xsl:call-template>
        </xsl:when>
        <xsl:when test="$vt = 'CONTAINER'"/>
        <xsl:otherwise>
          <!-- an unknown value type: show whatever value attributes it carries -->
          <xsl:for-each select="(Text_Value_0040A160 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A160$')]) | (UID_0040A124 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A124$')]) | (Person_Name_0040A123 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A123$')]) | (DateTime_0040A120 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A120$')])">
            <xsl:value-of select="normalize-space(.)"/>
            <xsl:text> </xsl:text>
          </xsl:for-each>
        </xsl:otherwise>
      </xsl:choose>
    </span>
  </xsl:template>

  <xsl:template name="num-value">
    <xsl:param name="column-unit" select="'#'"/>
    <xsl:variable name="mv" select="(Measured_Value_Sequence_0040A300/Item[1] | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A300$')]/Item[1])"/>
    <!-- the float value only counts when the decimal string is absent -->
    <xsl:variable name="text" select="normalize-space(($mv/Numeric_Value_0040A30A | $mv[$generic]/*[contains(concat(name(), '$'), '_0040A30A$')]))"/>
    <xsl:choose>
      <xsl:when test="$text != ''">
        <span class="number">
          <xsl:value-of select="translate($text, '\', ' ')"/>
        </span>
      </xsl:when>
      <xsl:when test="$mv">
        <xsl:variable name="float" select="normalize-space(($mv/Floating_Point_Value_0040A161 | $mv[$generic]/*[contains(concat(name(), '$'), '_0040A161$')]))"/>
        <xsl:if test="$float != ''">
          <span class="number">
            <xsl:call-template name="trim-decimal">
              <xsl:with-param name="v" select="$float"/>
            </xsl:call-template>
          </span>
        </xsl:if>
      </xsl:when>
    </xsl:choose>
    <xsl:variable name="unit" select="($mv/Measurement_Units_Code_Sequence_004008EA/Item[1] | $mv[$generic]/*[contains(concat(name(), '$'), '_004008EA$')]/Item[1])"/>
    <xsl:variable name="ucum" select="normalize-space(($unit/Code_Value_00080100 | $unit[$generic]/*[contains(concat(name(), '$'), '_00080100$')]))"/>
    <xsl:if test="$unit and $ucum != $column-unit">
      <xsl:variable name="umeaning" select="normalize-space(($unit/Code_Meaning_00080104 | $unit[$generic]/*[contains(concat(name(), '$'), '_00080104$')]))"/>
      <xsl:text> </xsl:text>
      <span class="unit" title="{$ucum}">
        <xsl:value-of select="concat($umeaning, substring($ucum, 1 div ($umeaning = '')))"/>
      </span>
      <xsl:if test="$ucum != '' and $ucum != $umeaning and $ucum != '1' and not(starts-with($ucum, '{'))">
        <span class="code">
          <xsl:choose>
            <xsl:when test="starts-with($ucum, '[')"><xsl:text> </xsl:text><xsl:value-of select="$ucum"/></xsl:when>
            <xsl:otherwise> [<xsl:value-of select="$ucum"/>]</xsl:otherwise>
          </xsl:choose>
        </span>
      </xsl:if>
    </xsl:if>
    <!-- qualifiers: in the item (missing or special values) and in the measured value -->
    <xsl:variable name="qualifiers" select="(Numeric_Value_Qualifier_Code_Sequence_0040A301/Item | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A301$')]/Item) | ($mv/Numeric_Value_Qualifier_Code_Sequence_0040A301/Item | $mv[$generic]/*[contains(concat(name(), '$'), '_0040A301$')]/Item)"/>
    <xsl:for-each select="$qualifiers">
      <span class="qualifier">
        <xsl:call-template name="code">
          <xsl:with-param name="show-code" select="false()"/>
        </xsl:call-template>
      </span>
    </xsl:for-each>
    <xsl:if test="not($mv) and not($qualifiers)">
      <span class="missing">no value</span>
    </xsl:if>
  </xsl:template>

  <!-- A reference to a stored object: SOP class by name, instance, frames, segments, channels. -->
  <xsl:template name="reference">
    <xsl:variable name="cls" select="normalize-space((Referenced_SOP_Class_UID_00081150 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00081150$')]))"/>
    <xsl:variable name="inst" select="normalize-space((Referenced_SOP_Instance_UID_00081155 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00081155$')]))"/>
    <span class="reference">
      <span class="sop-class" title="{$cls}">
        <xsl:call-template name="sop-class-name">
          <xsl:with-param name="uid" select="$cls"/>
        </xsl:call-template>
      </span>
      <xsl:variable name="frames" select="normalize-space((Referenced_Frame_Number_00081160 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00081160$')]))"/>
      <xsl:if test="$frames != ''">
        <xsl:text>, frame </xsl:text>
        <xsl:value-of select="translate($frames, '\|', ',,')"/>
      </xsl:if>
      <xsl:variable name="segments" select="normalize-space((Referenced_Segment_Number_0062000B | self::node()[$generic]/*[contains(concat(name(), '$'), '_0062000B$')]))"/>
      <xsl:if test="$segments != ''">
        <xsl:text>, segment </xsl:text>
        <xsl:value-of select="translate($segments, '\|', ',,')"/>
      </xsl:if>
      <xsl:variable name="channels" select="normalize-space((Referenced_Waveform_Channels_0040A0B0 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A0B0$')]))"/>
      <xsl:if test="$channels != ''">
        <xsl:text>, channels </xsl:text>
        <xsl:value-of select="translate($channels, '\|', ',,')"/>
      </xsl:if>
      <xsl:if test="$inst != ''">
        <xsl:text> </xsl:text>
        <span class="uid">
          <xsl:value-of select="$inst"/>
        </span>
      </xsl:if>
      <xsl:for-each select="(Referenced_SOP_Sequence_00081199/Item | self::node()[$generic]/*[contains(concat(name(), '$'), '_00081199$')]/Item)">
        <span class="muted">
          <xsl:text> with </xsl:text>
          <xsl:call-template name="sop-class-name">
            <xsl:with-param name="uid" select="normalize-space((Referenced_SOP_Class_UID_00081150 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00081150$')]))"/>
          </xsl:call-template>
          <xsl:text> </xsl:text>
          <span class="uid">
            <xsl:value-of select="normalize-space((Referenced_SOP_Instance_UID_00081155 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00081155$')]))"/>
          </span>
        </span>
      </xsl:for-each>
    </span>
  </xsl:template>

  <xsl:template name="scoord">
    <xsl:param name="id"/>
    <xsl:param name="dims"/>
    <xsl:variable name="type" select="normalize-space(($id/Graphic_Type_00700023 | $id[$generic]/*[contains(concat(name(), '$'), '_00700023$')]))"/>
    <xsl:variable name="data" select="normalize-space(($id/Graphic_Data_00700022 | $id[$generic]/*[contains(concat(name(), '$'), '_00700022$')]))"/>
    <span class="graphic-type">
      <xsl:value-of select="$type"/>
    </span>
    <xsl:if test="$data != ''">
      <xsl:variable name="count" select="string-length($data) - string-length(translate($data, '|\', '')) + 1"/>
      <xsl:text> </xsl:text>
      <span class="coords">
        <xsl:call-template name="points">
          <xsl:with-param name="rest" select="translate($data, '\', '|')"/>
          <xsl:with-param name="dims" select="$dims"/>
          <xsl:with-param name="left" select="24"/>
        </xsl:call-template>
      </span>
      <xsl:if test="$count &gt; 24 * $dims">
        <span class="muted"> … <xsl:value-of select="floor($count div $dims)"/> points</span>
      </xsl:if>
    </xsl:if>
    <xsl:variable name="frame" select="normalize-space(($id/Referenced_Frame_of_Reference_UID_30060024 | $id[$generic]/*[contains(concat(name(), '$'), '_30060024$')]))"/>
    <xsl:if test="$frame != ''">
      <span class="muted"> in frame of reference </span>
      <span class="uid">
        <xsl:value-of select="$frame"/>
      </span>
    </xsl:if>
  </xsl:template>

  <!-- Coordinates "a|b|c|d" as "(a, b) (c, d)", at most $left points. -->
  <xsl:template name="points">
    <xsl:param name="rest"/>
    <xsl:param name="dims"/>
    <xsl:param name="left"/>
    <xsl:if test="$rest != '' and $left &gt; 0">
      <xsl:variable name="x" select="substring-before(concat($rest, '|'), '|')"/>
      <xsl:variable name="r1" select="substring-after($rest, '|')"/>
      <xsl:variable name="y" select="substring-before(concat($r1, '|'), '|')"/>
      <xsl:variable name="r2" select="substring-after($r1, '|')"/>
      <xsl:variable name="z" select="substring-before(concat($r2, '|'), '|')"/>
      <xsl:text>(</xsl:text>
      <xsl:call-template name="trim-decimal"><xsl:with-param name="v" select="$x"/></xsl:call-template>
      <xsl:text>, </xsl:text>
      <xsl:call-template name="trim-decimal"><xsl:with-param name="v" select="$y"/></xsl:call-template>
      <xsl:if test="$dims = 3">
        <xsl:text>, </xsl:text>
        <xsl:call-template name="trim-decimal"><xsl:with-param name="v" select="$z"/></xsl:call-template>
      </xsl:if>
      <xsl:text>) </xsl:text>
      <xsl:call-template name="points">
        <xsl:with-param name="rest">
          <xsl:choose>
            <xsl:when test="$dims = 3"><xsl:value-of select="substring-after($r2, '|')"/></xsl:when>
            <xsl:otherwise><xsl:value-of select="$r2"/></xsl:otherwise>
          </xsl:choose>
        </xsl:with-param>
        <xsl:with-param name="dims" select="$dims"/>
        <xsl:with-param name="left" select="$left - 1"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <xsl:template name="tcoord">
    <xsl:param name="id"/>
    <span class="graphic-type">
      <xsl:value-of select="normalize-space(($id/Temporal_Range_Type_0040A130 | $id[$generic]/*[contains(concat(name(), '$'), '_0040A130$')]))"/>
    </span>
    <xsl:variable name="samples" select="normalize-space(($id/Referenced_Sample_Positions_0040A132 | $id[$generic]/*[contains(concat(name(), '$'), '_0040A132$')]))"/>
    <xsl:variable name="offsets" select="normalize-space(($id/Referenced_Time_Offsets_0040A138 | $id[$generic]/*[contains(concat(name(), '$'), '_0040A138$')]))"/>
    <xsl:variable name="times" select="normalize-space(($id/Referenced_DateTime_0040A13A | $id[$generic]/*[contains(concat(name(), '$'), '_0040A13A$')]))"/>
    <xsl:if test="$samples != ''">
      <xsl:text> samples </xsl:text>
      <xsl:value-of select="translate($samples, '|\', ',,')"/>
    </xsl:if>
    <xsl:if test="$offsets != ''">
      <xsl:text> offsets </xsl:text>
      <xsl:value-of select="translate($offsets, '|\', ',,')"/>
      <xsl:text> s</xsl:text>
    </xsl:if>
    <xsl:if test="$times != ''">
      <xsl:text> at </xsl:text>
      <xsl:value-of select="translate($times, '|\', ',,')"/>
    </xsl:if>
  </xsl:template>

  <!-- ================================================================ dose events -->
  <!-- Irradiation events as tables: one row per event, one column per measured quantity,
       followed by each event in full (collapsed). -->
  <xsl:template name="event-tables">
    <xsl:param name="events"/>
    <xsl:param name="path"/>
    <xsl:param name="depth"/>
    <xsl:variable name="ct" select="$events[(Concept_Name_Code_Sequence_0040A043/Item[1]/Code_Value_00080100 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')]/Item[1]/*[contains(concat(name(), '$'), '_00080100$')]) = '113819']"/>
    <xsl:variable name="px" select="$events[(Concept_Name_Code_Sequence_0040A043/Item[1]/Code_Value_00080100 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')]/Item[1]/*[contains(concat(name(), '$'), '_00080100$')]) = '113706']"/>
    <xsl:if test="$ct">
      <xsl:call-template name="event-table">
        <xsl:with-param name="events" select="$ct"/>
        <xsl:with-param name="code" select="'113819'"/>
        <xsl:with-param name="caption" select="'CT irradiation events'"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:if test="$px">
      <xsl:call-template name="event-table">
        <xsl:with-param name="events" select="$px"/>
        <xsl:with-param name="code" select="'113706'"/>
        <xsl:with-param name="caption" select="'Irradiation events'"/>
      </xsl:call-template>
    </xsl:if>
    <details class="event-details">
      <summary>
        <xsl:text>Each irradiation event in full (</xsl:text>
        <xsl:value-of select="count($events)"/>
        <xsl:text>)</xsl:text>
      </summary>
      <xsl:for-each select="$events">
        <xsl:apply-templates select="." mode="ci">
          <xsl:with-param name="path" select="concat($path, '.', count(preceding-sibling::Item) + 1)"/>
          <xsl:with-param name="depth" select="$depth + 1"/>
        </xsl:apply-templates>
      </xsl:for-each>
    </details>
  </xsl:template>

  <xsl:template name="event-table">
    <xsl:param name="events"/>
    <xsl:param name="caption"/>
    <xsl:param name="code"/>
    <!-- columns: the first item of each concept below the events of this kind, in document order -->
    <xsl:variable name="cells" select="$events/descendant::Item[../self::*[contains(concat(name(), '$'), '_0040A730$')]]"/>
    <xsl:variable name="columns" select="$cells[contains('|NUM|CODE|DATETIME|', concat('|', normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')])), '|')) or (normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')])) = 'TEXT' and normalize-space((Concept_Name_Code_Sequence_0040A043/Item/Code_Value_00080100 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')]/Item/*[contains(concat(name(), '$'), '_00080100$')])) = '125203')][generate-id() = generate-id(key('evc', concat($code, '#', (Concept_Name_Code_Sequence_0040A043/Item[1]/Code_Value_00080100 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')]/Item[1]/*[contains(concat(name(), '$'), '_00080100$')]), '#', (Concept_Name_Code_Sequence_0040A043/Item[1]/Coding_Scheme_Designator_00080102 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')]/Item[1]/*[contains(concat(name(), '$'), '_00080102$')])))[1])]"/>
    <!-- one letter per column: C when every event has the same value (shown once above the
         table), V when it varies (a table column) -->
    <xsl:variable name="flags">
      <xsl:for-each select="$columns">
        <xsl:variable name="k" select="concat('#', (Concept_Name_Code_Sequence_0040A043/Item[1]/Code_Value_00080100 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')]/Item[1]/*[contains(concat(name(), '$'), '_00080100$')]), '#', (Concept_Name_Code_Sequence_0040A043/Item[1]/Coding_Scheme_Designator_00080102 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')]/Item[1]/*[contains(concat(name(), '$'), '_00080102$')]))"/>
        <xsl:variable name="v" select="string(.)"/>
        <xsl:choose>
          <xsl:when test="count($events) &gt; 1 and not($events[count(key('ev', concat(generate-id(), $k))) != 1 or string(key('ev', concat(generate-id(), $k))) != $v])">C</xsl:when>
          <xsl:otherwise>V</xsl:otherwise>
        </xsl:choose>
      </xsl:for-each>
    </xsl:variable>
    <div class="event-block paper-block">
      <h3 class="event-caption">
        <xsl:value-of select="$caption"/>
        <xsl:text> (</xsl:text>
        <xsl:value-of select="count($events)"/>
        <xsl:text>)</xsl:text>
      </h3>
      <xsl:if test="contains($flags, 'C')">
        <div class="event-common">
          <span class="muted">Same for every event: </span>
          <xsl:for-each select="$columns">
            <xsl:if test="substring($flags, position(), 1) = 'C'">
              <span class="modifier">
                <span class="name">
                  <xsl:call-template name="concept-name"/>
                </span>
                <xsl:text>: </xsl:text>
                <xsl:call-template name="item-value">
                  <xsl:with-param name="vt" select="normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')]))"/>
                </xsl:call-template>
              </span>
            </xsl:if>
          </xsl:for-each>
        </div>
      </xsl:if>
      <div class="table-wrap{substring(' wide', 1, 5 * (string-length(translate($flags, 'C', '')) &gt; 10))}">
        <table class="events">
          <thead>
            <tr>
              <th>#</th>
              <xsl:for-each select="$columns">
                <xsl:if test="substring($flags, position(), 1) = 'V'">
                  <th>
                    <xsl:call-template name="concept-name"/>
                    <xsl:variable name="unit" select="(Measured_Value_Sequence_0040A300/Item[1]/Measurement_Units_Code_Sequence_004008EA/Item[1] | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A300$')]/Item[1]/*[contains(concat(name(), '$'), '_004008EA$')]/Item[1])"/>
                    <xsl:variable name="umeaning" select="normalize-space(($unit/Code_Meaning_00080104 | $unit[$generic]/*[contains(concat(name(), '$'), '_00080104$')]))"/>
                    <xsl:if test="$unit and $umeaning != 'no units'">
                      <span class="th-unit">
                        <xsl:choose>
                          <xsl:when test="$umeaning != ''"><xsl:value-of select="$umeaning"/></xsl:when>
                          <xsl:otherwise><xsl:value-of select="normalize-space(($unit/Code_Value_00080100 | $unit[$generic]/*[contains(concat(name(), '$'), '_00080100$')]))"/></xsl:otherwise>
                        </xsl:choose>
                      </span>
                    </xsl:if>
                  </th>
                </xsl:if>
              </xsl:for-each>
            </tr>
          </thead>
          <tbody>
            <xsl:for-each select="$events">
              <tr>
                <td class="num">
                  <a href="#item-1.{count(preceding-sibling::Item) + 1}">
                    <xsl:value-of select="position()"/>
                  </a>
                </td>
                <xsl:variable name="eid" select="generate-id()"/>
                <xsl:for-each select="$columns">
                  <xsl:if test="substring($flags, position(), 1) = 'V'">
                    <xsl:variable name="cid" select="(Concept_Name_Code_Sequence_0040A043/Item[1] | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')]/Item[1])"/>
                    <xsl:variable name="vt" select="normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')]))"/>
                    <xsl:variable name="head-unit" select="(Measured_Value_Sequence_0040A300/Item[1]/Measurement_Units_Code_Sequence_004008EA/Item[1]/Code_Value_00080100 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A300$')]/Item[1]/*[contains(concat(name(), '$'), '_004008EA$')]/Item[1]/*[contains(concat(name(), '$'), '_00080100$')])"/>
                    <td class="cell-{$vt}">
                      <xsl:for-each select="key('ev', concat($eid, '#', ($cid/Code_Value_00080100 | $cid[$generic]/*[contains(concat(name(), '$'), '_00080100$')]), '#', ($cid/Coding_Scheme_Designator_00080102 | $cid[$generic]/*[contains(concat(name(), '$'), '_00080102$')])))">
                        <xsl:if test="position() &gt; 1"><br/></xsl:if>
                        <xsl:choose>
                          <xsl:when test="$vt = 'NUM'">
                            <xsl:call-template name="num-value">
                              <xsl:with-param name="column-unit" select="normalize-space($head-unit)"/>
                            </xsl:call-template>
                          </xsl:when>
                          <xsl:otherwise>
                            <xsl:call-template name="item-value">
                              <xsl:with-param name="vt" select="normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')]))"/>
                            </xsl:call-template>
                          </xsl:otherwise>
                        </xsl:choose>
                      </xsl:for-each>
                    </td>
                  </xsl:if>
                </xsl:for-each>
              </tr>
            </xsl:for-each>
          </tbody>
        </table>
      </div>
    </div>
  </xsl:template>

  <!-- ================================================================ key objects -->
  <!-- Key object selection: the description, then the selected objects in document order with
       the series and study they belong to (from the evidence sequences). -->
  <xsl:template name="key-objects">
    <xsl:variable name="kids" select="($root/Content_Sequence_0040A730/Item | $root[$generic]/*[contains(concat(name(), '$'), '_0040A730$')]/Item)"/>
    <xsl:variable name="evidence" select="($root/Current_Requested_Procedure_Evidence_Sequence_0040A375/Item | $root[$generic]/*[contains(concat(name(), '$'), '_0040A375$')]/Item) | ($root/Pertinent_Other_Evidence_Sequence_0040A385/Item | $root[$generic]/*[contains(concat(name(), '$'), '_0040A385$')]/Item)"/>
    <div class="key-objects">
      <h2>Key objects</h2>
      <xsl:for-each select="$kids[normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')])) = 'TEXT']">
        <p class="kos-description">
          <span class="run-name">
            <xsl:call-template name="concept-name"/>
            <xsl:text>: </xsl:text>
          </span>
          <xsl:value-of select="(Text_Value_0040A160 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A160$')])"/>
        </p>
      </xsl:for-each>
      <xsl:variable name="refs" select="$kids[contains('|IMAGE|COMPOSITE|WAVEFORM|', concat('|', normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')])), '|'))]"/>
      <xsl:variable name="frames" select="($refs/Referenced_SOP_Sequence_00081199/Item/Referenced_Frame_Number_00081160 | $refs[$generic]/*[contains(concat(name(), '$'), '_00081199$')]/Item/*[contains(concat(name(), '$'), '_00081160$')])[normalize-space(.) != '']"/>
      <!-- a presentation state kept with an object is referenced inside that object's reference -->
      <xsl:variable name="states" select="((((($refs/Referenced_SOP_Sequence_00081199 | $refs[$generic]/*[contains(concat(name(), '$'), '_00081199$')])/Item)/Referenced_SOP_Sequence_00081199 | (($refs/Referenced_SOP_Sequence_00081199 | $refs[$generic]/*[contains(concat(name(), '$'), '_00081199$')])/Item)[$generic]/*[contains(concat(name(), '$'), '_00081199$')])/Item)/Referenced_SOP_Instance_UID_00081155 | (((($refs/Referenced_SOP_Sequence_00081199 | $refs[$generic]/*[contains(concat(name(), '$'), '_00081199$')])/Item)/Referenced_SOP_Sequence_00081199 | (($refs/Referenced_SOP_Sequence_00081199 | $refs[$generic]/*[contains(concat(name(), '$'), '_00081199$')])/Item)[$generic]/*[contains(concat(name(), '$'), '_00081199$')])/Item)[$generic]/*[contains(concat(name(), '$'), '_00081155$')])"/>
      <xsl:if test="$refs">
        <div class="table-wrap">
          <table class="kos">
            <thead>
              <tr>
                <th>#</th>
                <xsl:if test="$images = 'yes'"><th>Picture</th></xsl:if>
                <th>Object</th>
                <xsl:if test="$frames"><th>Frames</th></xsl:if>
                <xsl:if test="$states"><th>Presentation state</th></xsl:if>
                <th>Series</th>
                <th>SOP instance UID</th>
              </tr>
            </thead>
            <tbody>
              <xsl:for-each select="$refs">
                <xsl:variable name="ref" select="(Referenced_SOP_Sequence_00081199/Item[1] | self::node()[$generic]/*[contains(concat(name(), '$'), '_00081199$')]/Item[1])"/>
                <xsl:variable name="inst" select="normalize-space(($ref/Referenced_SOP_Instance_UID_00081155 | $ref[$generic]/*[contains(concat(name(), '$'), '_00081155$')]))"/>
                <xsl:variable name="series" select="($evidence/Referenced_Series_Sequence_00081115/Item | $evidence[$generic]/*[contains(concat(name(), '$'), '_00081115$')]/Item)[(Referenced_SOP_Sequence_00081199/Item/Referenced_SOP_Instance_UID_00081155 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00081199$')]/Item/*[contains(concat(name(), '$'), '_00081155$')])[normalize-space(.) = $inst]][1]"/>
                <tr>
                  <td class="num">
                    <a href="#item-1.{count(preceding-sibling::Item) + 1}"><xsl:value-of select="position()"/></a>
                  </td>
                  <xsl:if test="$images = 'yes'">
                    <td class="picture-cell">
                      <xsl:call-template name="image-pictures">
                        <xsl:with-param name="path" select="concat('1.', count(preceding-sibling::Item) + 1)"/>
                        <xsl:with-param name="frames" select="$ref/Referenced_Frame_Number_00081160 | $ref[$generic]/*[contains(concat(name(), '$'), '_00081160$')]"/>
                      </xsl:call-template>
                    </td>
                  </xsl:if>
                  <td>
                    <xsl:call-template name="sop-class-name">
                      <xsl:with-param name="uid" select="normalize-space(($ref/Referenced_SOP_Class_UID_00081150 | $ref[$generic]/*[contains(concat(name(), '$'), '_00081150$')]))"/>
                    </xsl:call-template>
                  </td>
                  <xsl:if test="$frames">
                    <td>
                      <xsl:value-of select="translate(normalize-space(($ref/Referenced_Frame_Number_00081160 | $ref[$generic]/*[contains(concat(name(), '$'), '_00081160$')])), '\|', ',,')"/>
                    </td>
                  </xsl:if>
                  <xsl:if test="$states">
                    <td>
                      <xsl:for-each select="($ref/Referenced_SOP_Sequence_00081199 | $ref[$generic]/*[contains(concat(name(), '$'), '_00081199$')])/Item">
                        <xsl:call-template name="sop-class-name">
                          <xsl:with-param name="uid" select="normalize-space((Referenced_SOP_Class_UID_00081150 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00081150$')]))"/>
                        </xsl:call-template>
                        <xsl:text> </xsl:text>
                        <span class="uid"><xsl:value-of select="normalize-space((Referenced_SOP_Instance_UID_00081155 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00081155$')]))"/></span>
                      </xsl:for-each>
                    </td>
                  </xsl:if>
                  <td class="num">
                    <xsl:if test="$series">
                      <xsl:call-template name="series-label">
                        <xsl:with-param name="series" select="$series"/>
                        <xsl:with-param name="evidence" select="$evidence"/>
                      </xsl:call-template>
                    </xsl:if>
                  </td>
                  <td class="uid"><xsl:value-of select="$inst"/></td>
                </tr>
              </xsl:for-each>
            </tbody>
          </table>
        </div>
      </xsl:if>
      <xsl:if test="$evidence">
        <dl class="series-legend">
          <xsl:for-each select="$evidence">
            <xsl:variable name="study" select="."/>
            <dt>Study<xsl:if test="count($evidence) &gt; 1"><xsl:text> </xsl:text><xsl:value-of select="position()"/></xsl:if></dt>
            <dd class="uid"><xsl:value-of select="normalize-space((Study_Instance_UID_0020000D | self::node()[$generic]/*[contains(concat(name(), '$'), '_0020000D$')]))"/></dd>
            <xsl:for-each select="(Referenced_Series_Sequence_00081115/Item | self::node()[$generic]/*[contains(concat(name(), '$'), '_00081115$')]/Item)">
              <dt>
                <xsl:text>Series </xsl:text>
                <xsl:call-template name="series-label">
                  <xsl:with-param name="series" select="."/>
                  <xsl:with-param name="evidence" select="$evidence"/>
                </xsl:call-template>
              </dt>
              <dd>
                <span class="uid"><xsl:value-of select="normalize-space((Series_Instance_UID_0020000E | self::node()[$generic]/*[contains(concat(name(), '$'), '_0020000E$')]))"/></span>
                <span class="muted">
                  <xsl:text> · </xsl:text>
                  <xsl:value-of select="count((Referenced_SOP_Sequence_00081199/Item | self::node()[$generic]/*[contains(concat(name(), '$'), '_00081199$')]/Item))"/>
                  <xsl:text> objects</xsl:text>
                  <xsl:variable name="ae" select="normalize-space((Retrieve_AE_Title_00080054 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00080054$')]))"/>
                  <xsl:if test="$ae != ''">
                    <xsl:text>, retrieve from </xsl:text>
                    <xsl:value-of select="translate($ae, '\', ',')"/>
                  </xsl:if>
                </span>
              </dd>
            </xsl:for-each>
          </xsl:for-each>
        </dl>
      </xsl:if>
    </div>
  </xsl:template>

  <!-- "2" for the second series of the only study, "1.2" when there are several studies. -->
  <xsl:template name="series-label">
    <xsl:param name="series"/>
    <xsl:param name="evidence"/>
    <xsl:if test="count($evidence) &gt; 1">
      <xsl:value-of select="count($series/../../preceding-sibling::Item) + 1"/>
      <xsl:text>.</xsl:text>
    </xsl:if>
    <xsl:value-of select="count($series/preceding-sibling::Item) + 1"/>
  </xsl:template>

  <!-- ================================================================ pictures -->
  <!-- When the caller serves pictures ($images = 'yes'): a picture of every IMAGE item and every
       region (SCOORD with the image it was selected from, SCOORD3D on the image whose plane
       holds it), each a link to the same address (the viewer opens it in its image pane). The
       viewer draws the picture and the region on it; the page gives the item's position and
       the name beside it: a region's measurement (its parent's concept name). The image a
       region was selected from is shown by the region; a key object selection shows its
       images in its table. -->
  <xsl:template name="item-pictures">
    <xsl:param name="path"/>
    <xsl:param name="vt"/>
    <xsl:param name="rel"/>
    <xsl:if test="$images = 'yes'">
      <xsl:variable name="parent" select="../.."/>
      <xsl:variable name="pvt" select="normalize-space(($parent/Value_Type_0040A040 | $parent[$generic]/*[contains(concat(name(), '$'), '_0040A040$')]))"/>
      <xsl:choose>
        <xsl:when test="$vt = 'SCOORD' or $vt = 'SCOORD3D'">
          <xsl:variable name="caption">
            <xsl:choose>
              <xsl:when test="$pvt != '' and $pvt != 'CONTAINER'">
                <xsl:for-each select="$parent"><xsl:call-template name="concept-name"/></xsl:for-each>
              </xsl:when>
              <xsl:otherwise><xsl:call-template name="concept-name"/></xsl:otherwise>
            </xsl:choose>
          </xsl:variable>
          <div class="pictures">
            <xsl:call-template name="picture">
              <xsl:with-param name="url" select="concat('tarvex-image:item/', $path)"/>
              <xsl:with-param name="caption" select="$caption"/>
            </xsl:call-template>
          </div>
        </xsl:when>
        <xsl:when test="$vt = 'IMAGE' and not($isKos) and not($rel = 'SELECTED FROM' and ($pvt = 'SCOORD' or $pvt = 'SCOORD3D'))">
          <xsl:variable name="ref" select="(Referenced_SOP_Sequence_00081199/Item[1] | self::node()[$generic]/*[contains(concat(name(), '$'), '_00081199$')]/Item[1])"/>
          <xsl:if test="$ref">
            <div class="pictures">
              <xsl:call-template name="image-pictures">
                <xsl:with-param name="path" select="$path"/>
                <xsl:with-param name="frames" select="$ref/Referenced_Frame_Number_00081160 | $ref[$generic]/*[contains(concat(name(), '$'), '_00081160$')]"/>
              </xsl:call-template>
            </div>
          </xsl:if>
        </xsl:when>
      </xsl:choose>
    </xsl:if>
  </xsl:template>

  <!-- The pictures of an image reference: its first frame, or each frame it lists (eight at
       most, then a note of how many more). -->
  <xsl:template name="image-pictures">
    <xsl:param name="path"/>
    <xsl:param name="frames"/>
    <xsl:variable name="list" select="normalize-space(translate($frames, '\|', '  '))"/>
    <xsl:choose>
      <xsl:when test="$list = ''">
        <xsl:call-template name="picture">
          <xsl:with-param name="url" select="concat('tarvex-image:item/', $path)"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="frame-pictures">
          <xsl:with-param name="path" select="$path"/>
          <xsl:with-param name="rest" select="$list"/>
          <xsl:with-param name="left" select="8"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="frame-pictures">
    <xsl:param name="path"/>
    <xsl:param name="rest"/>
    <xsl:param name="left"/>
    <xsl:variable name="frame" select="substring-before(concat($rest, ' '), ' ')"/>
    <xsl:variable name="after" select="substring-after($rest, ' ')"/>
    <xsl:if test="$frame != ''">
      <xsl:call-template name="picture">
        <xsl:with-param name="url" select="concat('tarvex-image:item/', $path, '?frame=', $frame)"/>
        <xsl:with-param name="caption" select="concat('frame ', $frame)"/>
      </xsl:call-template>
      <xsl:choose>
        <xsl:when test="$after != '' and $left &gt; 1">
          <xsl:call-template name="frame-pictures">
            <xsl:with-param name="path" select="$path"/>
            <xsl:with-param name="rest" select="$after"/>
            <xsl:with-param name="left" select="$left - 1"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:when test="$after != ''">
          <span class="muted more-frames">
            <xsl:value-of select="concat('and ', string-length($after) - string-length(translate($after, ' ', '')) + 1, ' more frames')"/>
          </span>
        </xsl:when>
      </xsl:choose>
    </xsl:if>
  </xsl:template>

  <xsl:template name="picture">
    <xsl:param name="url"/>
    <xsl:param name="caption" select="''"/>
    <figure class="picture">
      <a class="picture-link" href="{$url}" title="Open in the image pane">
        <xsl:choose>
          <xsl:when test="$picture-loading = 'lazy'">
            <img class="picture picture-waiting" data-src="{$url}" alt="{normalize-space(concat('Picture ', $caption))}"/>
          </xsl:when>
          <xsl:otherwise>
            <img class="picture" src="{$url}" alt="{normalize-space(concat('Picture ', $caption))}"/>
          </xsl:otherwise>
        </xsl:choose>
      </a>
      <xsl:if test="normalize-space($caption) != ''">
        <figcaption><xsl:value-of select="normalize-space($caption)"/></figcaption>
      </xsl:if>
    </figure>
  </xsl:template>

  <!-- Pictures that wait: each gets its address once it comes within 2,000 px of the view.
       The page grows at its end, so a walk through its elements goes on from where it stopped
       and looks at each element once, and the waiting pictures, in page order, are measured
       only up to the first one below that band. While the page loads they are measured every
       250 ms until one is below the band (those that come later are lower still), then again
       after a scroll, a resize or a section opened: with thousands of pictures, measuring them
       on every frame held the page's load back by minutes. -->
  <xsl:template name="picture-script">
    <xsl:text>
(function () {
  var waiting = [];
  var walk = null;
  var queued = false;
  var belowSeen = false;
  function collect() {
    if (walk === null) {
      if (!document.body) return;
      walk = document.createTreeWalker(document.body, NodeFilter.SHOW_ELEMENT);
    }
    for (var e = walk.nextNode(); e !== null; e = walk.nextNode()) {
      if (e.classList.contains('picture-waiting')) { e.classList.remove('picture-waiting'); waiting.push(e); }
    }
  }
  function check() {
    queued = false;
    collect();
    var low = -2000, high = window.innerHeight + 2000, left = [];
    belowSeen = false;
    for (var k = 0; k &lt; waiting.length; ++k) {
      var i = waiting[k], r = i.getBoundingClientRect();
      if (r.width === 0 &amp;&amp; r.height === 0) { left.push(i); continue; }
      if (r.top > high) { belowSeen = true; left = left.concat(waiting.slice(k)); break; }
      if (r.bottom >= low) i.src = i.dataset.src; else left.push(i);
    }
    waiting = left;
  }
  function soon() { if (!queued) { queued = true; setTimeout(check, 100); } }
  var timer = setInterval(function () { if (belowSeen) collect(); else check(); }, 250);
  window.addEventListener('scroll', soon, { passive: true });
  window.addEventListener('resize', soon);
  document.addEventListener('toggle', soon, true);
  window.addEventListener('load', function () { clearInterval(timer); check(); });
})();
</xsl:text>
  </xsl:template>

  <!-- Only pages with pictures carry their rules, so a page without them is as it was. -->
  <xsl:template name="picture-css">
    <xsl:text>
.pictures { margin: .25em 0 .35em; text-indent: 0; }
figure.picture { display: inline-block; vertical-align: top; margin: 0 .6em .4em 0; text-indent: 0; }
img.picture { display: block; max-width: 240px; height: auto; border: 1px solid var(--line);
  background: #000; }
figure.picture figcaption { font-size: .85em; color: var(--muted); margin-top: .15em; }
td.picture-cell figure.picture { margin: 0; }
.more-frames { font-size: .85em; }
html.paper figure.picture { page-break-inside: avoid; }
</xsl:text>
  </xsl:template>

  <!-- ================================================================ all attributes -->
  <xsl:template name="all-attributes">
    <details class="attributes">
      <summary>All attributes</summary>
      <div class="table-wrap">
        <table class="attrs">
          <thead>
            <tr><th>Attribute</th><th>Tag</th><th>Value</th></tr>
          </thead>
          <tbody>
            <xsl:for-each select="$root/*">
              <xsl:variable name="nm" select="name()"/>
              <xsl:variable name="tag" select="substring($nm, string-length($nm) - 7)"/>
              <xsl:variable name="label" select="translate(substring($nm, 1, string-length($nm) - 9), '_', ' ')"/>
              <tr>
                <td>
                  <xsl:choose>
                    <xsl:when test="$label != ''"><xsl:value-of select="$label"/></xsl:when>
                    <xsl:otherwise><span class="muted">(unnamed)</span></xsl:otherwise>
                  </xsl:choose>
                </td>
                <td class="tag">
                  <xsl:text>(</xsl:text>
                  <xsl:value-of select="substring($tag, 1, 4)"/>
                  <xsl:text>,</xsl:text>
                  <xsl:value-of select="substring($tag, 5, 4)"/>
                  <xsl:text>)</xsl:text>
                </td>
                <td class="attr-value">
                  <xsl:choose>
                    <xsl:when test="Item">
                      <span class="muted">
                        <xsl:value-of select="count(Item)"/>
                        <xsl:choose>
                          <xsl:when test="count(Item) = 1"> item</xsl:when>
                          <xsl:otherwise> items</xsl:otherwise>
                        </xsl:choose>
                      </span>
                    </xsl:when>
                    <xsl:when test="string-length(.) &gt; 200">
                      <xsl:value-of select="substring(., 1, 120)"/>
                      <span class="muted"> … (<xsl:value-of select="string-length(.)"/> characters)</span>
                    </xsl:when>
                    <xsl:otherwise>
                      <xsl:value-of select="."/>
                    </xsl:otherwise>
                  </xsl:choose>
                </td>
              </tr>
            </xsl:for-each>
          </tbody>
        </table>
      </div>
    </details>
  </xsl:template>

  <!-- ================================================================ formatting -->
  <xsl:template name="format-value">
    <xsl:param name="v"/>
    <xsl:param name="kind"/>
    <xsl:choose>
      <xsl:when test="$kind = 'PN'">
        <xsl:call-template name="person-name"><xsl:with-param name="v" select="$v"/></xsl:call-template>
      </xsl:when>
      <xsl:when test="$kind = 'DA'">
        <xsl:call-template name="format-date"><xsl:with-param name="v" select="normalize-space($v)"/></xsl:call-template>
      </xsl:when>
      <xsl:when test="$kind = 'AS' and string-length(normalize-space($v)) = 4">
        <xsl:variable name="a" select="normalize-space($v)"/>
        <xsl:value-of select="number(substring($a, 1, 3))"/>
        <xsl:variable name="u" select="substring($a, 4)"/>
        <xsl:choose>
          <xsl:when test="$u = 'Y'"> years</xsl:when>
          <xsl:when test="$u = 'M'"> months</xsl:when>
          <xsl:when test="$u = 'W'"> weeks</xsl:when>
          <xsl:when test="$u = 'D'"> days</xsl:when>
          <xsl:otherwise><xsl:value-of select="$u"/></xsl:otherwise>
        </xsl:choose>
      </xsl:when>
      <xsl:when test="$kind = 'SEX'">
        <xsl:variable name="s" select="normalize-space($v)"/>
        <xsl:choose>
          <xsl:when test="$s = 'M'">male</xsl:when>
          <xsl:when test="$s = 'F'">female</xsl:when>
          <xsl:when test="$s = 'O'">other</xsl:when>
          <xsl:otherwise><xsl:value-of select="$s"/></xsl:otherwise>
        </xsl:choose>
      </xsl:when>
      <xsl:otherwise>
        <xsl:value-of select="normalize-space(translate($v, '\', ','))"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Person names: components separated by "^" shown with spaces, several values by commas. -->
  <!-- Person names: each value as "Prefix Given Middle Family, Suffix" with the family name in
       bold, its ideographic and phonetic forms after it in brackets; values separated by "; ".
       plain: text only (titles, page headers). -->
  <xsl:template name="person-name">
    <xsl:param name="v"/>
    <xsl:param name="plain" select="false()"/>
    <xsl:variable name="all" select="normalize-space(string($v))"/>
    <xsl:call-template name="person-name-value">
      <xsl:with-param name="v" select="substring-before(concat($all, '\'), '\')"/>
      <xsl:with-param name="plain" select="$plain"/>
    </xsl:call-template>
    <xsl:if test="contains($all, '\') and normalize-space(substring-after($all, '\')) != ''">
      <xsl:text>; </xsl:text>
      <xsl:call-template name="person-name">
        <xsl:with-param name="v" select="substring-after($all, '\')"/>
        <xsl:with-param name="plain" select="$plain"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <xsl:template name="person-name-value">
    <xsl:param name="v"/>
    <xsl:param name="plain"/>
    <xsl:variable name="alphabetic" select="substring-before(concat($v, '='), '=')"/>
    <xsl:variable name="others" select="substring-after($v, '=')"/>
    <!-- ideographic and phonetic groups keep their own order (family name first) -->
    <xsl:variable name="ideographic" select="normalize-space(translate(substring-before(concat($others, '='), '='), '^', ' '))"/>
    <xsl:variable name="phonetic" select="normalize-space(translate(substring-after($others, '='), '^=', '  '))"/>
    <xsl:variable name="alternatives" select="concat($ideographic, substring(', ', 1, 2 * ($ideographic != '' and $phonetic != '')), $phonetic)"/>
    <xsl:variable name="hasAlphabetic" select="normalize-space(translate($alphabetic, '^', ' ')) != ''"/>
    <xsl:if test="$hasAlphabetic">
      <xsl:call-template name="person-name-group">
        <xsl:with-param name="v" select="$alphabetic"/>
        <xsl:with-param name="plain" select="$plain"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:if test="$alternatives != ''">
      <xsl:choose>
        <xsl:when test="$hasAlphabetic"><xsl:value-of select="concat(' (', $alternatives, ')')"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="$alternatives"/></xsl:otherwise>
      </xsl:choose>
    </xsl:if>
  </xsl:template>

  <!-- family^given^middle^prefix^suffix -->
  <xsl:template name="person-name-group">
    <xsl:param name="v"/>
    <xsl:param name="plain"/>
    <xsl:variable name="family" select="normalize-space(substring-before(concat($v, '^'), '^'))"/>
    <xsl:variable name="r1" select="substring-after($v, '^')"/>
    <xsl:variable name="given" select="normalize-space(substring-before(concat($r1, '^'), '^'))"/>
    <xsl:variable name="r2" select="substring-after($r1, '^')"/>
    <xsl:variable name="middle" select="normalize-space(substring-before(concat($r2, '^'), '^'))"/>
    <xsl:variable name="r3" select="substring-after($r2, '^')"/>
    <xsl:variable name="prefix" select="normalize-space(substring-before(concat($r3, '^'), '^'))"/>
    <xsl:variable name="suffix" select="normalize-space(translate(substring-after($r3, '^'), '^', ' '))"/>
    <xsl:variable name="front" select="normalize-space(concat($prefix, ' ', $given, ' ', $middle))"/>
    <xsl:value-of select="$front"/>
    <xsl:if test="$front != '' and $family != ''">
      <xsl:text> </xsl:text>
    </xsl:if>
    <xsl:if test="$family != ''">
      <xsl:choose>
        <xsl:when test="$plain"><xsl:value-of select="$family"/></xsl:when>
        <xsl:otherwise><b class="family"><xsl:value-of select="$family"/></b></xsl:otherwise>
      </xsl:choose>
    </xsl:if>
    <xsl:if test="$suffix != ''">
      <xsl:value-of select="concat(', ', $suffix)"/>
    </xsl:if>
  </xsl:template>

  <xsl:template name="format-date">
    <xsl:param name="v"/>
    <xsl:choose>
      <xsl:when test="string-length($v) = 8 and translate($v, '0123456789', '') = ''">
        <xsl:value-of select="concat(substring($v, 1, 4), '-', substring($v, 5, 2), '-', substring($v, 7, 2))"/>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$v"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- HHMMSS.FFFFFF as HH:MM:SS.FFF: the fraction without its trailing zeros, none when zero. -->
  <xsl:template name="format-time">
    <xsl:param name="v"/>
    <xsl:variable name="clock" select="substring-before(concat($v, '.'), '.')"/>
    <xsl:choose>
      <xsl:when test="contains($clock, ':')"><xsl:value-of select="$clock"/></xsl:when>
      <xsl:when test="string-length($clock) &gt;= 4 and translate(substring($clock, 1, 4), '0123456789', '') = ''">
        <xsl:value-of select="concat(substring($clock, 1, 2), ':', substring($clock, 3, 2))"/>
        <xsl:if test="string-length($clock) &gt;= 6">
          <xsl:value-of select="concat(':', substring($clock, 5, 2))"/>
        </xsl:if>
        <xsl:value-of select="substring($clock, 7)"/>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$clock"/></xsl:otherwise>
    </xsl:choose>
    <xsl:variable name="fraction">
      <xsl:call-template name="strip-zeros">
        <xsl:with-param name="v" select="substring-after($v, '.')"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:if test="$fraction != ''">
      <xsl:value-of select="concat('.', $fraction)"/>
    </xsl:if>
  </xsl:template>

  <!-- YYYYMMDDHHMMSS.FFFFFF&ZZXX as YYYY-MM-DD HH:MM:SS.FFFFFF &ZZXX -->
  <xsl:template name="format-datetime">
    <xsl:param name="v"/>
    <!-- the offset from UTC, "+hhmm" or "-hhmm", if any -->
    <xsl:variable name="zone" select="concat(substring(concat('+', substring-after($v, '+')), 1 div contains($v, '+')), substring(concat('-', substring-after(substring($v, 5), '-')), 1 div (not(contains($v, '+')) and contains(substring($v, 5), '-'))))"/>
    <xsl:variable name="main" select="substring($v, 1, string-length($v) - string-length($zone))"/>
    <xsl:choose>
      <xsl:when test="string-length($main) &gt;= 8 and translate(substring($main, 1, 8), '0123456789', '') = ''">
        <xsl:call-template name="format-date">
          <xsl:with-param name="v" select="substring($main, 1, 8)"/>
        </xsl:call-template>
        <xsl:if test="string-length($main) &gt; 8">
          <xsl:text> </xsl:text>
          <xsl:call-template name="format-time">
            <xsl:with-param name="v" select="substring($main, 9)"/>
          </xsl:call-template>
        </xsl:if>
        <xsl:if test="$zone != ''">
          <xsl:text> </xsl:text>
          <xsl:value-of select="$zone"/>
        </xsl:if>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$v"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- "580.719177" from the converter's six-decimal form "580.719177", "12" from "12.000000". -->
  <xsl:template name="trim-decimal">
    <xsl:param name="v"/>
    <xsl:choose>
      <xsl:when test="contains($v, '.') and translate($v, '0123456789.-+', '') = ''">
        <xsl:variable name="t">
          <xsl:call-template name="strip-zeros">
            <xsl:with-param name="v" select="$v"/>
          </xsl:call-template>
        </xsl:variable>
        <xsl:choose>
          <xsl:when test="substring($t, string-length($t)) = '.'">
            <xsl:value-of select="substring($t, 1, string-length($t) - 1)"/>
          </xsl:when>
          <xsl:otherwise><xsl:value-of select="$t"/></xsl:otherwise>
        </xsl:choose>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$v"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="strip-zeros">
    <xsl:param name="v"/>
    <xsl:choose>
      <xsl:when test="substring($v, string-length($v)) = '0'">
        <xsl:call-template name="strip-zeros">
          <xsl:with-param name="v" select="substring($v, 1, string-length($v) - 1)"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$v"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- What the print path repeats at the top of every page. -->
  <xsl:template name="page-header-meta">
    <xsl:param name="title"/>
    <xsl:variable name="pn">
      <xsl:call-template name="person-name">
        <xsl:with-param name="v" select="($root/Patients_Name_00100010 | $root[$generic]/*[contains(concat(name(), '$'), '_00100010$')])"/>
        <xsl:with-param name="plain" select="true()"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="birth">
      <xsl:call-template name="format-date">
        <xsl:with-param name="v" select="normalize-space(($root/Patients_Birth_Date_00100030 | $root[$generic]/*[contains(concat(name(), '$'), '_00100030$')]))"/>
      </xsl:call-template>
    </xsl:variable>
    <!-- the content date, else the study date -->
    <xsl:variable name="contentDate" select="normalize-space(($root/Content_Date_00080023 | $root[$generic]/*[contains(concat(name(), '$'), '_00080023$')]))"/>
    <xsl:variable name="date">
      <xsl:call-template name="format-date">
        <xsl:with-param name="v" select="concat($contentDate, substring(normalize-space(($root/Study_Date_00080020 | $root[$generic]/*[contains(concat(name(), '$'), '_00080020$')])), 1 div ($contentDate = '')))"/>
      </xsl:call-template>
    </xsl:variable>
    <meta name="tarvex-patient-name" content="{$pn}"/>
    <meta name="tarvex-patient-id" content="{normalize-space(($root/Patient_ID_00100020 | $root[$generic]/*[contains(concat(name(), '$'), '_00100020$')]))}"/>
    <meta name="tarvex-birth-date" content="{$birth}"/>
    <meta name="tarvex-document-title" content="{$title}"/>
    <meta name="tarvex-document-date" content="{$date}"/>
  </xsl:template>

  <!-- Documents this one replaces (Predecessor) and copies of it (Identical), by instance. -->
  <xsl:template name="related-documents">
    <xsl:variable name="pStudies" select="($root/Predecessor_Documents_Sequence_0040A360 | $root[$generic]/*[contains(concat(name(), '$'), '_0040A360$')])/Item"/>
    <xsl:variable name="pSeries" select="($pStudies/Referenced_Series_Sequence_00081115 | $pStudies[$generic]/*[contains(concat(name(), '$'), '_00081115$')])/Item"/>
    <xsl:variable name="predecessors" select="($pSeries/Referenced_SOP_Sequence_00081199 | $pSeries[$generic]/*[contains(concat(name(), '$'), '_00081199$')])/Item"/>
    <xsl:variable name="iStudies" select="($root/Identical_Documents_Sequence_0040A525 | $root[$generic]/*[contains(concat(name(), '$'), '_0040A525$')])/Item"/>
    <xsl:variable name="iSeries" select="($iStudies/Referenced_Series_Sequence_00081115 | $iStudies[$generic]/*[contains(concat(name(), '$'), '_00081115$')])/Item"/>
    <xsl:variable name="identical" select="($iSeries/Referenced_SOP_Sequence_00081199 | $iSeries[$generic]/*[contains(concat(name(), '$'), '_00081199$')])/Item"/>
    <xsl:if test="$predecessors or $identical">
      <div class="related-documents">
        <xsl:if test="$predecessors">
          <h3>Replaces</h3>
          <ul>
            <xsl:for-each select="$predecessors">
              <li><xsl:call-template name="reference"/></li>
            </xsl:for-each>
          </ul>
        </xsl:if>
        <xsl:if test="$identical">
          <h3>Identical documents</h3>
          <ul>
            <xsl:for-each select="$identical">
              <li><xsl:call-template name="reference"/></li>
            </xsl:for-each>
          </ul>
        </xsl:if>
      </div>
    </xsl:if>
  </xsl:template>

  <!-- When the item's observation was made, where the item says so itself. -->
  <xsl:template name="observation-time">
    <xsl:param name="n"/>
    <xsl:variable name="when" select="normalize-space(($n/Observation_DateTime_0040A032 | $n[$generic]/*[contains(concat(name(), '$'), '_0040A032$')]))"/>
    <xsl:if test="$when != ''">
      <span class="observed">
        <xsl:text> observed </xsl:text>
        <xsl:call-template name="format-datetime">
          <xsl:with-param name="v" select="$when"/>
        </xsl:call-template>
      </span>
    </xsl:if>
  </xsl:template>

  <xsl:template name="item-number">
    <xsl:param name="path"/>
    <span class="item-no"><xsl:value-of select="$path"/></span>
  </xsl:template>

  <!-- ================================================================ problems -->
  <!-- What an independent validator would warn about: Type 1 attributes of the SR modules
       missing or empty, relationships the IOD does not allow, NUM items without a value.
       Folded: it is for whoever checks the file, not for the clinical reader. -->
  <xsl:template name="problems">
    <xsl:variable name="attributes">
      <xsl:call-template name="missing-type1"><xsl:with-param name="tag" select="'00080016'"/><xsl:with-param name="label" select="'SOP Class UID'"/></xsl:call-template>
      <xsl:call-template name="missing-type1"><xsl:with-param name="tag" select="'00080018'"/><xsl:with-param name="label" select="'SOP Instance UID'"/></xsl:call-template>
      <xsl:call-template name="missing-type1"><xsl:with-param name="tag" select="'0020000D'"/><xsl:with-param name="label" select="'Study Instance UID'"/></xsl:call-template>
      <xsl:call-template name="missing-type1"><xsl:with-param name="tag" select="'0020000E'"/><xsl:with-param name="label" select="'Series Instance UID'"/></xsl:call-template>
      <xsl:call-template name="missing-type1"><xsl:with-param name="tag" select="'00080060'"/><xsl:with-param name="label" select="'Modality'"/></xsl:call-template>
      <xsl:call-template name="missing-type1"><xsl:with-param name="tag" select="'00200011'"/><xsl:with-param name="label" select="'Series Number'"/></xsl:call-template>
      <xsl:call-template name="missing-type1"><xsl:with-param name="tag" select="'00200013'"/><xsl:with-param name="label" select="'Instance Number'"/></xsl:call-template>
      <xsl:call-template name="missing-type1"><xsl:with-param name="tag" select="'00080023'"/><xsl:with-param name="label" select="'Content Date'"/></xsl:call-template>
      <xsl:call-template name="missing-type1"><xsl:with-param name="tag" select="'00080033'"/><xsl:with-param name="label" select="'Content Time'"/></xsl:call-template>
      <xsl:call-template name="missing-type1"><xsl:with-param name="tag" select="'0040A040'"/><xsl:with-param name="label" select="'Value Type'"/></xsl:call-template>
      <xsl:call-template name="missing-type1"><xsl:with-param name="tag" select="'0040A043'"/><xsl:with-param name="label" select="'Concept Name Code Sequence'"/></xsl:call-template>
      <xsl:call-template name="missing-type1"><xsl:with-param name="tag" select="'0040A050'"/><xsl:with-param name="label" select="'Continuity Of Content'"/></xsl:call-template>
      <xsl:if test="not($isKos)">
        <xsl:call-template name="missing-type1"><xsl:with-param name="tag" select="'0040A491'"/><xsl:with-param name="label" select="'Completion Flag'"/></xsl:call-template>
        <xsl:call-template name="missing-type1"><xsl:with-param name="tag" select="'0040A493'"/><xsl:with-param name="label" select="'Verification Flag'"/></xsl:call-template>
        <xsl:if test="normalize-space(($root/Verification_Flag_0040A493 | $root[$generic]/*[contains(concat(name(), '$'), '_0040A493$')])) = 'VERIFIED' and not(($root/Verifying_Observer_Sequence_0040A073 | $root[$generic]/*[contains(concat(name(), '$'), '_0040A073$')])/Item)">
          <li>The document is VERIFIED but names no verifying observer (Verifying Observer Sequence (0040,A073)).</li>
        </xsl:if>
      </xsl:if>
    </xsl:variable>
    <xsl:choose>
      <xsl:when test="$report-part = 'frame'">
        <!-- the content items' problems come from the parts -->
        <xsl:if test="string($attributes) = ''">
          <xsl:comment>report-section</xsl:comment>
        </xsl:if>
        <details class="problems">
          <summary>Problems</summary>
          <ul>
            <xsl:copy-of select="$attributes"/>
            <xsl:call-template name="item-problems">
              <xsl:with-param name="items" select="/.."/>
              <xsl:with-param name="slots" select="true()"/>
            </xsl:call-template>
          </ul>
        </details>
        <xsl:if test="string($attributes) = ''">
          <xsl:comment>report-section-end</xsl:comment>
        </xsl:if>
      </xsl:when>
      <xsl:otherwise>
        <xsl:variable name="lines">
          <!-- content items: the items of every Content Sequence -->
          <xsl:call-template name="item-problems">
            <xsl:with-param name="items" select="$root/descendant::Item[contains(concat(name(..), '$'), '_0040A730$')]"/>
          </xsl:call-template>
        </xsl:variable>
        <xsl:if test="string($attributes) != '' or string($lines) != ''">
          <details class="problems">
            <summary>Problems</summary>
            <ul>
              <xsl:copy-of select="$attributes"/>
              <xsl:copy-of select="$lines"/>
            </ul>
          </details>
        </xsl:if>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The problems of items, one line each, grouped by kind; with slots, each kind after a
       "report-slot:problems-N" comment. -->
  <xsl:template name="item-problems">
    <xsl:param name="items"/>
    <xsl:param name="slots" select="false()"/>
    <xsl:variable name="noValue" select="$items[normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')])) = 'NUM'][not((Measured_Value_Sequence_0040A300 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A300$')])/Item) and not((Numeric_Value_Qualifier_Code_Sequence_0040A301 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A301$')])/Item)]"/>
    <xsl:variable name="noRelationship" select="$items[normalize-space((Relationship_Type_0040A010 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A010$')])) = '']"/>
    <xsl:variable name="noValueType" select="$items[normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')])) = '' and normalize-space((Referenced_Content_Item_Identifier_0040DB73 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040DB73$')])) = '']"/>
    <xsl:variable name="noConceptName" select="$items[normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')])) != '' and normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')])) != 'CONTAINER'][not((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)]"/>
    <xsl:variable name="containsFromValue" select="$items[normalize-space((Relationship_Type_0040A010 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A010$')])) = 'CONTAINS'][normalize-space(((../..)/Value_Type_0040A040 | (../..)[$generic]/*[contains(concat(name(), '$'), '_0040A040$')])) != 'CONTAINER']"/>
    <xsl:variable name="badModifier" select="$items[normalize-space((Relationship_Type_0040A010 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A010$')])) = 'HAS CONCEPT MOD'][not(contains('|TEXT|CODE||', concat('|', normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')])), '|')))]"/>
    <xsl:variable name="badSelection" select="$items[normalize-space((Relationship_Type_0040A010 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A010$')])) = 'SELECTED FROM'][not(contains('|SCOORD|SCOORD3D|TCOORD|', concat('|', normalize-space(((../..)/Value_Type_0040A040 | (../..)[$generic]/*[contains(concat(name(), '$'), '_0040A040$')])), '|')))]"/>
    <!-- Basic Text SR holds no numbers or coordinates; Basic Text and Enhanced SR no references
         by item -->
    <xsl:variable name="basic" select="$sopClass = '1.2.840.10008.5.1.4.1.1.88.11'"/>
    <xsl:variable name="notInBasic" select="$items[$basic][contains('|NUM|SCOORD|SCOORD3D|TCOORD|', concat('|', normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')])), '|'))]"/>
    <xsl:variable name="byReference" select="$items[$basic or $sopClass = '1.2.840.10008.5.1.4.1.1.88.22'][normalize-space((Referenced_Content_Item_Identifier_0040DB73 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040DB73$')])) != '']"/>
    <xsl:if test="$slots">
      <xsl:comment>report-slot:problems-1</xsl:comment>
    </xsl:if>
    <xsl:for-each select="$noValue">
      <xsl:call-template name="item-problem"><xsl:with-param name="text" select="'NUM without a measured value'"/></xsl:call-template>
    </xsl:for-each>
    <xsl:if test="$slots">
      <xsl:comment>report-slot:problems-2</xsl:comment>
    </xsl:if>
    <xsl:for-each select="$noRelationship">
      <xsl:call-template name="item-problem"><xsl:with-param name="text" select="'no Relationship Type (0040,A010)'"/></xsl:call-template>
    </xsl:for-each>
    <xsl:if test="$slots">
      <xsl:comment>report-slot:problems-3</xsl:comment>
    </xsl:if>
    <xsl:for-each select="$noValueType">
      <xsl:call-template name="item-problem"><xsl:with-param name="text" select="'no Value Type (0040,A040)'"/></xsl:call-template>
    </xsl:for-each>
    <xsl:if test="$slots">
      <xsl:comment>report-slot:problems-4</xsl:comment>
    </xsl:if>
    <xsl:for-each select="$noConceptName">
      <xsl:call-template name="item-problem"><xsl:with-param name="text" select="'no Concept Name Code Sequence (0040,A043)'"/></xsl:call-template>
    </xsl:for-each>
    <xsl:if test="$slots">
      <xsl:comment>report-slot:problems-5</xsl:comment>
    </xsl:if>
    <xsl:for-each select="$containsFromValue">
      <xsl:call-template name="item-problem"><xsl:with-param name="text" select="'CONTAINS from an item that is not a CONTAINER'"/></xsl:call-template>
    </xsl:for-each>
    <xsl:if test="$slots">
      <xsl:comment>report-slot:problems-6</xsl:comment>
    </xsl:if>
    <xsl:for-each select="$badModifier">
      <xsl:call-template name="item-problem"><xsl:with-param name="text" select="concat('HAS CONCEPT MOD with a ', normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')])), ' target (only TEXT or CODE may modify a concept)')"/></xsl:call-template>
    </xsl:for-each>
    <xsl:if test="$slots">
      <xsl:comment>report-slot:problems-7</xsl:comment>
    </xsl:if>
    <xsl:for-each select="$badSelection">
      <xsl:call-template name="item-problem"><xsl:with-param name="text" select="'SELECTED FROM below an item that is not SCOORD, SCOORD3D or TCOORD'"/></xsl:call-template>
    </xsl:for-each>
    <xsl:if test="$slots">
      <xsl:comment>report-slot:problems-8</xsl:comment>
    </xsl:if>
    <xsl:for-each select="$notInBasic">
      <xsl:call-template name="item-problem"><xsl:with-param name="text" select="concat('value type ', normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')])), ' is not allowed in a Basic Text SR')"/></xsl:call-template>
    </xsl:for-each>
    <xsl:if test="$slots">
      <xsl:comment>report-slot:problems-9</xsl:comment>
    </xsl:if>
    <xsl:for-each select="$byReference">
      <xsl:call-template name="item-problem"><xsl:with-param name="text" select="'a reference by item is not allowed in this kind of SR document'"/></xsl:call-template>
    </xsl:for-each>
  </xsl:template>

  <xsl:template name="missing-type1">
    <xsl:param name="tag"/>
    <xsl:param name="label"/>
    <xsl:variable name="e" select="$root/*[substring(name(), string-length(name()) - 7) = $tag]"/>
    <xsl:if test="normalize-space($e) = '' and not($e/Item)">
      <li>
        <xsl:value-of select="concat('Type 1 attribute ', $label, ' (', substring($tag, 1, 4), ',', substring($tag, 5, 4), ') is missing or empty.')"/>
      </li>
    </xsl:if>
  </xsl:template>

  <!-- One problem of the current content item, with a link to it. -->
  <xsl:template name="item-problem">
    <xsl:param name="text"/>
    <xsl:variable name="path">
      <xsl:text>1</xsl:text>
      <xsl:for-each select="ancestor-or-self::Item[contains(concat(name(..), '$'), '_0040A730$')]">
        <xsl:value-of select="concat('.', count(preceding-sibling::Item) + 1 + ($first-item - 1) * (count(../.. | $root) = 1))"/>
      </xsl:for-each>
    </xsl:variable>
    <li>
      <a href="#item-{$path}">
        <xsl:text>Item </xsl:text>
        <xsl:value-of select="$path"/>
      </a>
      <xsl:variable name="name">
        <xsl:call-template name="concept-name"><xsl:with-param name="n" select="."/></xsl:call-template>
      </xsl:variable>
      <xsl:if test="$name != ''">
        <xsl:value-of select="concat(' (', $name, ')')"/>
      </xsl:if>
      <xsl:value-of select="concat(': ', $text)"/>
    </li>
  </xsl:template>

  <!-- ================================================================ measurement table -->
  <!-- Measurement groups (TID 1500 and reports built like it) as one table above the full tree:
       per group its tracking identifier, finding and finding site, then one row per measurement
       with its value, derivation, method and the image it was made on. -->
  <xsl:template name="measurement-table">
    <xsl:choose>
      <xsl:when test="$report-part = 'frame' and $has-measurement-groups = 'no'"/>
      <xsl:when test="$report-part = 'frame' and $has-measurement-groups = 'yes'">
        <xsl:call-template name="measurement-frame">
          <xsl:with-param name="slot" select="true()"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:when test="$report-part = 'frame'">
        <xsl:comment>report-section</xsl:comment>
        <xsl:call-template name="measurement-frame">
          <xsl:with-param name="slot" select="true()"/>
        </xsl:call-template>
        <xsl:comment>report-section-end</xsl:comment>
      </xsl:when>
      <xsl:otherwise>
        <xsl:if test="$measurement-groups">
          <xsl:call-template name="measurement-frame"/>
        </xsl:if>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Measurement groups: CONTAINERs "Measurement Group" (125007) at content levels 1 to 3 -->
  <xsl:variable name="measurement-level1" select="($root/Content_Sequence_0040A730 | $root[$generic]/*[contains(concat(name(), '$'), '_0040A730$')])/Item"/>
  <xsl:variable name="measurement-level2" select="($measurement-level1/Content_Sequence_0040A730 | $measurement-level1[$generic]/*[contains(concat(name(), '$'), '_0040A730$')])/Item"/>
  <xsl:variable name="measurement-level3" select="($measurement-level2/Content_Sequence_0040A730 | $measurement-level2[$generic]/*[contains(concat(name(), '$'), '_0040A730$')])/Item"/>
  <xsl:variable name="measurement-groups" select="($measurement-level1 | $measurement-level2 | $measurement-level3)[(((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)/Code_Value_00080100 | ((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)[$generic]/*[contains(concat(name(), '$'), '_00080100$')]) = '125007'][normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')])) = 'CONTAINER']"/>

  <!-- The table around its rows; with slot, a "report-slot:measurements" comment instead. -->
  <xsl:template name="measurement-frame">
    <xsl:param name="slot" select="false()"/>
    <div class="measurement-summary paper-block">
      <h2>Measurements</h2>
      <div class="table-wrap">
        <table class="measurements">
          <thead>
            <tr>
              <th>Group</th>
              <th>Tracking identifier</th>
              <th>Finding</th>
              <th>Finding site</th>
              <th>Measurement</th>
              <th>Value</th>
              <th>Derivation</th>
              <th>Method</th>
              <th>Image</th>
            </tr>
          </thead>
          <tbody>
          <xsl:choose>
            <xsl:when test="$slot">
              <xsl:comment>report-slot:measurements</xsl:comment>
            </xsl:when>
            <xsl:otherwise>
              <xsl:call-template name="measurement-rows"/>
            </xsl:otherwise>
          </xsl:choose>
          </tbody>
        </table>
      </div>
    </div>
  </xsl:template>

  <!-- One row per measurement of every measurement group of the document (levels 1 to 3). -->
  <xsl:template name="measurement-rows">
    <xsl:for-each select="$measurement-groups">
      <xsl:variable name="group" select="."/>
      <xsl:variable name="kids" select="(Content_Sequence_0040A730 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A730$')])/Item"/>
      <xsl:variable name="nums" select="$kids[normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')])) = 'NUM']"/>
      <xsl:variable name="groupPath">
        <xsl:text>1</xsl:text>
        <xsl:for-each select="ancestor-or-self::Item[contains(concat(name(..), '$'), '_0040A730$')]">
          <xsl:value-of select="concat('.', count(preceding-sibling::Item) + 1 + ($first-item - 1) * (count(../.. | $root) = 1))"/>
        </xsl:for-each>
      </xsl:variable>
      <xsl:variable name="groupImage" select="$kids[(((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)/Code_Value_00080100 | ((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)[$generic]/*[contains(concat(name(), '$'), '_00080100$')]) = '121112']"/>
      <xsl:for-each select="$nums | $group[not($nums)]">
        <tr>
          <xsl:choose>
            <xsl:when test="position() = 1">
              <td class="num"><a href="#item-{$groupPath}"><xsl:value-of select="$groupPath"/></a></td>
              <td><xsl:value-of select="normalize-space((($kids[(((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)/Code_Value_00080100 | ((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)[$generic]/*[contains(concat(name(), '$'), '_00080100$')]) = '112039'])/Text_Value_0040A160 | ($kids[(((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)/Code_Value_00080100 | ((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)[$generic]/*[contains(concat(name(), '$'), '_00080100$')]) = '112039'])[$generic]/*[contains(concat(name(), '$'), '_0040A160$')]))"/></td>
              <td>
                <xsl:for-each select="(($kids[(((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)/Code_Value_00080100 | ((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)[$generic]/*[contains(concat(name(), '$'), '_00080100$')]) = '121071'])/Concept_Code_Sequence_0040A168 | ($kids[(((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)/Code_Value_00080100 | ((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)[$generic]/*[contains(concat(name(), '$'), '_00080100$')]) = '121071'])[$generic]/*[contains(concat(name(), '$'), '_0040A168$')])/Item">
                  <xsl:call-template name="code"><xsl:with-param name="item" select="."/><xsl:with-param name="show-code" select="false()"/></xsl:call-template>
                </xsl:for-each>
              </td>
              <td>
                <xsl:for-each select="$kids[(((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)/Code_Value_00080100 | ((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)[$generic]/*[contains(concat(name(), '$'), '_00080100$')]) = '363698007' or (((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)/Code_Value_00080100 | ((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)[$generic]/*[contains(concat(name(), '$'), '_00080100$')]) = 'G-C0E3']">
                  <xsl:for-each select="(Concept_Code_Sequence_0040A168 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A168$')])/Item">
                    <xsl:call-template name="code"><xsl:with-param name="item" select="."/><xsl:with-param name="show-code" select="false()"/></xsl:call-template>
                  </xsl:for-each>
                  <xsl:for-each select="(((Content_Sequence_0040A730 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A730$')])/Item)/Concept_Code_Sequence_0040A168 | ((Content_Sequence_0040A730 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A730$')])/Item)[$generic]/*[contains(concat(name(), '$'), '_0040A168$')])/Item">
                    <xsl:text>, </xsl:text>
                    <xsl:call-template name="code"><xsl:with-param name="item" select="."/><xsl:with-param name="show-code" select="false()"/></xsl:call-template>
                  </xsl:for-each>
                </xsl:for-each>
              </td>
            </xsl:when>
            <xsl:otherwise><td/><td/><td/><td/></xsl:otherwise>
          </xsl:choose>
          <xsl:choose>
            <xsl:when test="not($nums)"><td/><td class="muted">no measurements</td><td/><td/><td/></xsl:when>
            <xsl:otherwise>
              <xsl:variable name="mods" select="(Content_Sequence_0040A730 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A730$')])/Item"/>
              <td>
                <xsl:call-template name="concept-name"><xsl:with-param name="n" select="."/></xsl:call-template>
              </td>
              <td class="cell-NUM">
                <xsl:call-template name="num-value"><xsl:with-param name="n" select="."/></xsl:call-template>
              </td>
              <td>
                <xsl:for-each select="(($mods[(((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)/Code_Value_00080100 | ((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)[$generic]/*[contains(concat(name(), '$'), '_00080100$')]) = '121401'])/Concept_Code_Sequence_0040A168 | ($mods[(((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)/Code_Value_00080100 | ((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)[$generic]/*[contains(concat(name(), '$'), '_00080100$')]) = '121401'])[$generic]/*[contains(concat(name(), '$'), '_0040A168$')])/Item">
                  <xsl:call-template name="code"><xsl:with-param name="item" select="."/><xsl:with-param name="show-code" select="false()"/></xsl:call-template>
                </xsl:for-each>
              </td>
              <td>
                <xsl:for-each select="(($mods[(((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)/Code_Value_00080100 | ((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)[$generic]/*[contains(concat(name(), '$'), '_00080100$')]) = '370129005' or (((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)/Code_Value_00080100 | ((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)[$generic]/*[contains(concat(name(), '$'), '_00080100$')]) = 'G-C036'])/Concept_Code_Sequence_0040A168 | ($mods[(((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)/Code_Value_00080100 | ((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)[$generic]/*[contains(concat(name(), '$'), '_00080100$')]) = '370129005' or (((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)/Code_Value_00080100 | ((Concept_Name_Code_Sequence_0040A043 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')])/Item)[$generic]/*[contains(concat(name(), '$'), '_00080100$')]) = 'G-C036'])[$generic]/*[contains(concat(name(), '$'), '_0040A168$')])/Item">
                  <xsl:call-template name="code"><xsl:with-param name="item" select="."/><xsl:with-param name="show-code" select="false()"/></xsl:call-template>
                </xsl:for-each>
              </td>
              <td>
                <!-- the image the region was drawn on, else the group's source image -->
                <xsl:variable name="regions" select="$mods[contains('|SCOORD|SCOORD3D|', concat('|', normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')])), '|'))]"/>
                <xsl:variable name="images" select="((((($regions/Content_Sequence_0040A730 | $regions[$generic]/*[contains(concat(name(), '$'), '_0040A730$')])/Item)/Referenced_SOP_Sequence_00081199 | (($regions/Content_Sequence_0040A730 | $regions[$generic]/*[contains(concat(name(), '$'), '_0040A730$')])/Item)[$generic]/*[contains(concat(name(), '$'), '_00081199$')])/Item)/Referenced_SOP_Instance_UID_00081155 | (((($regions/Content_Sequence_0040A730 | $regions[$generic]/*[contains(concat(name(), '$'), '_0040A730$')])/Item)/Referenced_SOP_Sequence_00081199 | (($regions/Content_Sequence_0040A730 | $regions[$generic]/*[contains(concat(name(), '$'), '_0040A730$')])/Item)[$generic]/*[contains(concat(name(), '$'), '_00081199$')])/Item)[$generic]/*[contains(concat(name(), '$'), '_00081155$')]) | ((($groupImage/Referenced_SOP_Sequence_00081199 | $groupImage[$generic]/*[contains(concat(name(), '$'), '_00081199$')])/Item)/Referenced_SOP_Instance_UID_00081155 | (($groupImage/Referenced_SOP_Sequence_00081199 | $groupImage[$generic]/*[contains(concat(name(), '$'), '_00081199$')])/Item)[$generic]/*[contains(concat(name(), '$'), '_00081155$')])"/>
                <xsl:for-each select="$images[1]">
                  <span class="uid"><xsl:value-of select="normalize-space(.)"/></span>
                </xsl:for-each>
              </td>
            </xsl:otherwise>
          </xsl:choose>
        </tr>
      </xsl:for-each>
    </xsl:for-each>
  </xsl:template>

  <!-- ================================================================ SOP classes -->
  <!-- Names of the storage SOP classes under 1.2.840.10008.5.1.4.1.1., one "suffix=name|" a line
       (line breaks in an attribute read as spaces: each suffix follows a space) -->
  <xsl:variable name="sop-class-names" select="'
                 1=Computed Radiography Image|
                 1.1=Digital X-Ray Image (for presentation)|
                 1.1.1=Digital X-Ray Image (for processing)|
                 1.2=Digital Mammography Image (for presentation)|
                 1.2.1=Digital Mammography Image (for processing)|
                 1.3=Digital Intra-Oral X-Ray Image (for presentation)|
                 2=CT Image|
                 2.1=Enhanced CT Image|
                 2.2=Legacy Converted Enhanced CT Image|
                 3.1=Ultrasound Multi-frame Image|
                 4=MR Image|
                 4.1=Enhanced MR Image|
                 4.2=MR Spectroscopy|
                 4.3=Enhanced MR Color Image|
                 6.1=Ultrasound Image|
                 6.2=Enhanced US Volume|
                 7=Secondary Capture Image|
                 7.1=Multi-frame Single Bit Secondary Capture Image|
                 7.2=Multi-frame Grayscale Byte Secondary Capture Image|
                 7.3=Multi-frame Grayscale Word Secondary Capture Image|
                 7.4=Multi-frame True Color Secondary Capture Image|
                 9.1.1=12-lead ECG Waveform|
                 9.1.2=General ECG Waveform|
                 9.1.3=Ambulatory ECG Waveform|
                 9.2.1=Hemodynamic Waveform|
                 9.3.1=Cardiac Electrophysiology Waveform|
                 9.4.1=Basic Voice Audio Waveform|
                 11.1=Grayscale Softcopy Presentation State|
                 11.2=Color Softcopy Presentation State|
                 11.3=Pseudo-Color Softcopy Presentation State|
                 11.4=Blending Softcopy Presentation State|
                 12.1=X-Ray Angiographic Image|
                 12.1.1=Enhanced XA Image|
                 12.2=X-Ray Radiofluoroscopic Image|
                 12.2.1=Enhanced XRF Image|
                 13.1.1=X-Ray 3D Angiographic Image|
                 13.1.3=Breast Tomosynthesis Image|
                 20=Nuclear Medicine Image|
                 30=Parametric Map|
                 66=Raw Data|
                 66.1=Spatial Registration|
                 66.2=Spatial Fiducials|
                 66.3=Deformable Spatial Registration|
                 66.4=Segmentation|
                 66.5=Surface Segmentation|
                 67=Real World Value Mapping|
                 77.1.1=VL Endoscopic Image|
                 77.1.1.1=Video Endoscopic Image|
                 77.1.2=VL Microscopic Image|
                 77.1.4=VL Photographic Image|
                 77.1.5.1=Ophthalmic Photography 8 Bit Image|
                 77.1.6=VL Whole Slide Microscopy Image|
                 88.1=Text SR (trial)|
                 88.2=Audio SR (trial)|
                 88.3=Detail SR (trial)|
                 88.4=Comprehensive SR (trial)|
                 88.11=Basic Text SR|
                 88.22=Enhanced SR|
                 88.33=Comprehensive SR|
                 88.34=Comprehensive 3D SR|
                 88.35=Extensible SR|
                 88.40=Procedure Log|
                 88.50=Mammography CAD SR|
                 88.59=Key Object Selection Document|
                 88.65=Chest CAD SR|
                 88.67=X-Ray Radiation Dose SR|
                 88.68=Radiopharmaceutical Radiation Dose SR|
                 88.69=Colon CAD SR|
                 88.70=Implantation Plan SR|
                 88.71=Acquisition Context SR|
                 88.72=Simplified Adult Echo SR|
                 88.73=Patient Radiation Dose SR|
                 88.74=Planned Imaging Agent Administration SR|
                 88.75=Performed Imaging Agent Administration SR|
                 88.76=Enhanced X-Ray Radiation Dose SR|
                 104.1=Encapsulated PDF|
                 104.2=Encapsulated CDA|
                 104.3=Encapsulated STL|
                 128=Positron Emission Tomography Image|
                 130=Enhanced PET Image|
                 481.1=RT Image|
                 481.2=RT Dose|
                 481.3=RT Structure Set|
                 481.4=RT Beams Treatment Record|
                 481.5=RT Plan|
                 481.8=RT Ion Plan|
                 '"/>

  <xsl:template name="sop-class-name">
    <xsl:param name="uid"/>
    <xsl:variable name="name" select="substring-before(substring-after($sop-class-names, concat(' ', substring-after($uid, '1.2.840.10008.5.1.4.1.1.'), '=')), '|')"/>
    <xsl:choose>
      <xsl:when test="$name != '' and starts-with($uid, '1.2.840.10008.5.1.4.1.1.')">
        <xsl:value-of select="$name"/>
      </xsl:when>
      <xsl:when test="$uid = '1.2.840.10008.1.3.10'">Media Storage Directory</xsl:when>
      <xsl:when test="$uid = ''">Unknown object</xsl:when>
      <xsl:otherwise><xsl:value-of select="$uid"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- ================================================================ CSS -->
  <xsl:template name="css">
:root { --ink: #1d232b; --muted: #66707c; --line: #d5dbe2; --accent: #1f5f99; --soft: #f3f6f9; }
* { box-sizing: border-box; }
html { -webkit-text-size-adjust: 100%; }
body { margin: 0; background: #e9edf1; color: var(--ink);
  font: 14px/1.45 "Segoe UI", "DejaVu Sans", "Liberation Sans", Arial, sans-serif; }
.report { max-width: 1180px; margin: 16px auto; background: #fff; padding: 24px 32px 16px;
  box-shadow: 0 1px 4px rgba(0,0,0,.15); }
h1 { font-size: 1.6em; margin: 0 0 .3em; color: var(--accent); }
h2, h3, h4, h5, h6 { margin: .9em 0 .35em; line-height: 1.25; }
h2 { font-size: 1.3em; border-bottom: 2px solid var(--accent); padding-bottom: .15em; color: var(--accent); }
h3 { font-size: 1.12em; }
h4 { font-size: 1.02em; }
h5, h6 { font-size: .95em; }
.doc-header { border-bottom: 1px solid var(--line); padding-bottom: .6em; margin-bottom: .4em; }
.doc-kind { color: var(--muted); margin: -.3em 0 .5em; font-size: .92em; }
.doc-header h3 { font-size: .8em; text-transform: uppercase; letter-spacing: .05em; color: var(--muted);
  margin: 0 0 .3em; }
.status { margin: 0 0 .6em; }
.badge { display: inline-block; font-size: .75em; font-weight: 600; letter-spacing: .04em;
  padding: .1em .55em; border-radius: 3px; margin-right: .4em; border: 1px solid var(--line);
  background: var(--soft); color: var(--muted); }
.badge-complete, .badge-verified { background: #e6f4ea; border-color: #a8d5b5; color: #1e6b35; }
.badge-partial, .badge-unverified, .badge-preliminary { background: #fff4e0; border-color: #f0c987; color: #8a5a00; }
.badge-final { background: #e6f4ea; border-color: #a8d5b5; color: #1e6b35; }
.facts { display: flex; flex-wrap: wrap; gap: 8px 20px; }
.fact-group { flex: 1 1 220px; min-width: 200px; }
dl { margin: 0; display: grid; grid-template-columns: max-content minmax(0, 1fr); gap: 1px 8px; }
dt { color: var(--muted); font-size: .85em; padding-top: .1em; }
dd { margin: 0; overflow-wrap: anywhere; min-width: 0; }
.verifiers, .obs-context { margin-top: .7em; }
.verifiers ul { margin: 0; padding-left: 1.2em; }
.obs-context dl { grid-template-columns: minmax(140px, max-content) 1fr; }
.content { margin-top: .4em; }
.container { margin: .2em 0 .5em; }
.container .container { border-left: 2px solid var(--line); padding-left: 12px; margin-left: 2px; }
.container.flat, .children.flat { border-left: 0; padding-left: 0; margin-left: 0; }
.item { margin: .18em 0; padding-left: 1.2em; text-indent: -1.2em; }
.item .name, .modifier .name { font-weight: 600; }
.children { margin: .1em 0 .2em .3em; padding-left: 12px; border-left: 1px dotted var(--line);
  text-indent: 0; }
.rel { font-size: .72em; color: var(--muted); text-transform: uppercase; letter-spacing: .04em;
  font-weight: 400; margin-right: .5em; text-indent: 0; }
h2 .rel, h3 .rel, h4 .rel, h5 .rel, h6 .rel { vertical-align: middle; }
.modifiers { margin: -.2em 0 .3em; }
.modifier { display: inline-block; font-size: .88em; background: var(--soft); border: 1px solid var(--line);
  border-radius: 3px; padding: 0 .45em; margin: .1em .3em .1em 0; text-indent: 0; }
.item .modifier { margin-left: .5em; }
.modifier .modifier { border: 0; margin: 0 0 0 .3em; padding: 0; }
.text { white-space: pre-wrap; }
.number { font-weight: 600; font-variant-numeric: tabular-nums; }
.unit { margin-left: .1em; }
.code, .muted { color: var(--muted); font-size: .88em; }
.qualifier { margin-left: .4em; font-style: italic; color: #8a5a00; }
.missing { color: #8a5a00; font-style: italic; }
.uid { font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; font-size: .82em; color: var(--muted);
  overflow-wrap: anywhere; }
.sop-class { font-weight: 600; }
.coords { font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; font-size: .85em; overflow-wrap: anywhere; }
.graphic-type { font-weight: 600; }
a.ref { color: var(--accent); }
.running { margin: .2em 0 .5em; }
.run-name { color: var(--muted); font-size: .88em; }
.table-wrap { overflow-x: auto; margin: .4em 0 .8em; }
table { border-collapse: collapse; font-size: .9em; }
caption { text-align: left; font-weight: 600; color: var(--accent); padding: .2em 0; }
th, td { border: 1px solid var(--line); padding: 3px 6px; vertical-align: top; text-align: left; }
th { background: var(--soft); font-weight: 600; }
td.num { text-align: right; }
table.events { font-size: .82em; }
table.events th { font-size: .92em; min-width: 5em; }
table.events td.cell-NUM { text-align: right; white-space: nowrap; }
table.events td.cell-DATETIME { white-space: nowrap; }
.event-caption { color: var(--accent); margin-bottom: .2em; }
.event-common { margin: 0 0 .3em; }
table.events .code { display: none; }
table.events .unit { color: var(--muted); }
.th-unit { display: block; font-weight: 400; color: var(--muted); }
table.events tbody tr:nth-child(even) { background: #fafbfc; }
details { margin: .6em 0; }
summary { cursor: pointer; font-weight: 600; color: var(--accent); padding: .25em 0; }
details.attributes { border-top: 1px solid var(--line); margin-top: 1.2em; padding-top: .4em; }
table.attrs { width: 100%; font-size: .82em; }
table.attrs td.tag { font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; white-space: nowrap; }
table.attrs td.attr-value { overflow-wrap: anywhere; white-space: pre-wrap; }
.key-objects p.kos-description { background: var(--soft); border-left: 3px solid var(--accent);
  padding: .4em .8em; white-space: pre-wrap; }
table.kos { width: 100%; }
table.events th:first-child, table.events td:first-child { position: sticky; left: 0; background: #fff; }
table.events thead th:first-child { background: var(--soft); }
.series-legend { margin-top: .5em; font-size: .9em; }
.series-legend dd .uid { font-size: .9em; }
.footer { margin-top: 1em; padding-top: .4em; border-top: 1px solid var(--line); color: var(--muted); font-size: .8em; }
.item-no { color: var(--muted); font-size: .7em; font-weight: 400; margin-right: .45em;
  font-variant-numeric: tabular-nums; letter-spacing: 0; text-transform: none; }
.observed { color: var(--muted); font-size: .85em; font-weight: 400; }
.number, .unit { white-space: nowrap; }
b.family { font-weight: 700; }
.prose { margin: .2em 0 .3em; max-width: 52em; }
details.prose-items { margin: 0 0 .6em; font-size: .9em; }
details.prose-items > summary { font-weight: 400; color: var(--muted); }
.related-documents { margin-top: .7em; }
.related-documents ul { margin: 0; padding-left: 1.2em; }
details.problems ul { margin: .2em 0; padding-left: 1.2em; }
.measurement-summary h2 { margin-top: .6em; }
table.measurements { font-size: .85em; }
table.measurements td.cell-NUM { text-align: right; }
.column-group-note { color: var(--muted); font-size: .85em; margin: .6em 0 .1em; }
/* On paper (the print path lays the page out with class "paper"): nothing below 8 pt, numbers
   never broken, headers wrap between words, tables as wide as the page allows. */
html.paper body { background: #fff; font-size: 10pt; }
html.paper .report { max-width: none; margin: 0; padding: 0; box-shadow: none; }
html.paper .table-wrap { overflow: visible; }
html.paper table { width: 100%; page-break-inside: auto; }
html.paper table.events, html.paper table.measurements, html.paper table.kos,
html.paper table.attrs, html.paper table.events th { font-size: 8.5pt; }
html.paper table.events th, html.paper table.events td { padding: 1px 3px; }
html.paper table.events th { min-width: 0; }
html.paper th { overflow-wrap: normal; word-break: normal; hyphens: manual; }
html.paper td { overflow-wrap: break-word; }
/* several values of one number wrap between values */
html.paper .item .number { white-space: normal; }
/* a long word (a UID, an XML fragment) breaks rather than make the browser shrink the page */
html.paper .item, html.paper .text, html.paper .prose, html.paper dd, html.paper li,
html.paper summary, html.paper h2, html.paper h3, html.paper h4, html.paper h5,
html.paper h6 { overflow-wrap: anywhere; }
html.paper .rel, html.paper .code, html.paper .muted, html.paper .uid, html.paper .coords,
html.paper .th-unit, html.paper .item-no, html.paper .badge, html.paper .observed,
html.paper .doc-header h3, html.paper .footer, html.paper .run-name,
html.paper .column-group-note, html.paper .series-legend { font-size: 8pt; }
html.paper tr, html.paper .item, html.paper .modifier { page-break-inside: avoid; }
html.paper thead { display: table-header-group; }
html.paper h1, html.paper h2, html.paper h3, html.paper h4, html.paper h5, html.paper h6,
html.paper summary { page-break-after: avoid; }
html.paper details.prose-items { display: none; }
html.paper a { color: inherit; text-decoration: none; }
  </xsl:template>

</xsl:stylesheet>
